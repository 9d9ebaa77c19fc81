#pragma once

#include "common/Result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

struct sqlite3;

namespace tavolin {

// One result row: values by column index or by column name (names match without regard to
// case, as SQL names do). A NULL value is a null QVariant; INTEGER comes back as qint64, REAL as
// double, TEXT as QString and BLOB as QByteArray.
class Row
{
public:
    Row() = default;
    Row(QStringList columns, QVariantList values);

    int size() const { return m_values.size(); }
    const QStringList &columns() const { return m_columns; }
    const QVariantList &values() const { return m_values; }
    QVariant value(int index) const;
    QVariant value(const QString &column) const;
    bool contains(const QString &column) const;

private:
    QStringList m_columns;
    QVariantList m_values;
};

using Rows = QList<Row>;

// A connection to one SQLite database file (data.mdb, dataSesions.mdb).
//
// Every value reaches SQL as a bound parameter, positional (`?`) from a QVariantList or named
// (`:name`) from a QVariantMap whose keys may be written with or without the colon. Accepted
// values: null, bool and integers (INTEGER), floating point (REAL), QString (TEXT), QByteArray
// (BLOB), QDate and QTime as text in the forms of data/Storage.h, QDateTime as ISO text.
//
// The connection turns off double-quoted string literals, so "x" is always a name, waits up to
// five seconds for a lock held by another connection, and keeps the rollback journal, because a
// saved-sessions file may sit on a network share where WAL does not work.
//
// It also registers tavolin_lower(text): lower-casing with full Unicode, for case-insensitive
// name matches that must cover accented letters (SQLite's lower() folds ASCII only).
class Database
{
public:
    enum class OpenMode {
        ReadWrite, // the file must exist and be an SQLite database
        Create, // creates the file when missing (for the build tool and tests)
    };

    Database() = default;
    ~Database();
    Database(Database &&other) noexcept;
    Database &operator=(Database &&other) noexcept;
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Refuses a missing file (unless creating), an empty file, a Microsoft Access file and any
    // other file that is not an SQLite database, each with an error that names the problem.
    Status open(const QString &path, OpenMode mode = OpenMode::ReadWrite);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const QString &path() const { return m_path; }

    // Runs one statement; a text holding a second statement is refused.
    Status exec(const QString &sql, const QVariantList &params = {});
    Status exec(const QString &sql, const QVariantMap &params);

    // Runs one statement and returns all its rows.
    Result<Rows> query(const QString &sql, const QVariantList &params = {});
    Result<Rows> query(const QString &sql, const QVariantMap &params);

    // The first column of the first row; a null QVariant when there is no row.
    Result<QVariant> queryValue(const QString &sql, const QVariantList &params = {});

    // Runs a script of several statements without parameters (the delivered schema).
    Status executeScript(const QString &sql);

    // Rows changed by the last INSERT, UPDATE or DELETE.
    qint64 changes() const;
    bool inTransaction() const;

    // The last failure: its text, and SQLite's extended result code (0 when none).
    const QString &lastError() const { return m_lastError; }
    int lastErrorCode() const { return m_lastErrorCode; }

    static bool isAccessFile(const QByteArray &header);

private:
    struct Statement;
    Status run(const QString &sql, const QVariantList *positional, const QVariantMap *named, Rows *rows);
    Status fail(const QString &error, int code);
    Status failFromDb(const QString &context);

    sqlite3 *m_db = nullptr;
    QString m_path;
    QString m_lastError;
    int m_lastErrorCode = 0;
};

// A write transaction opened with BEGIN IMMEDIATE, so the write lock is taken (or the busy
// timeout runs out) before the first statement rather than half-way through.
// Rolled back by the destructor unless commit() succeeded. The Database must outlive it.
class Transaction
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // False when BEGIN failed (see error()).
    bool isActive() const { return m_active; }
    const QString &error() const { return m_error; }

    Status commit();
    void rollback();

private:
    Database &m_db;
    bool m_active = false;
    QString m_error;
};

} // namespace tavolin
