#include "data/Database.h"

#include "data/Storage.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

#include <sqlite3.h>

#include <limits>
#include <utility>

Q_LOGGING_CATEGORY(lcDatabase, "tavolin.database")

namespace tavolin {

namespace {

constexpr int BusyTimeoutMsecs = 5000;

// Full-Unicode lower-casing for SQL: tavolin_lower(NULL) is NULL.
void lowerFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    const QByteArray lower = QString::fromUtf8(text, bytes).toLower().toUtf8();
    sqlite3_result_text(context, lower.constData(), int(lower.size()), SQLITE_TRANSIENT);
}

int bindText(sqlite3_stmt *stmt, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Binds one value; an empty text on success, else why the value cannot be bound.
QString bindValue(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr) {
        rc = sqlite3_bind_null(stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
            break;
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qulonglong v = value.toULongLong();
            if (v > qulonglong(std::numeric_limits<qint64>::max())) {
                return QStringLiteral("value %1 is too large for an INTEGER").arg(v);
            }
            rc = sqlite3_bind_int64(stmt, index, qint64(v));
            break;
        }
        case QMetaType::Float:
        case QMetaType::Double:
            rc = sqlite3_bind_double(stmt, index, value.toDouble());
            break;
        case QMetaType::QString:
        case QMetaType::QChar:
            rc = bindText(stmt, index, value.toString());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // A null pointer would bind NULL; an empty blob stays an empty blob.
            rc = bytes.isEmpty()
                ? sqlite3_bind_zeroblob(stmt, index, 0)
                : sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDate: {
            const QDate date = value.toDate();
            rc = date.isValid() ? bindText(stmt, index, storage::dateToText(date)) : sqlite3_bind_null(stmt, index);
            break;
        }
        case QMetaType::QTime: {
            const QTime time = value.toTime();
            rc = time.isValid() ? bindText(stmt, index, storage::timeToText(time)) : sqlite3_bind_null(stmt, index);
            break;
        }
        case QMetaType::QDateTime: {
            const QDateTime dateTime = value.toDateTime();
            rc = dateTime.isValid() ? bindText(stmt, index, dateTime.toString(Qt::ISODate))
                                    : sqlite3_bind_null(stmt, index);
            break;
        }
        default:
            return QStringLiteral("values of type %1 cannot be bound").arg(QLatin1String(value.typeName()));
        }
    }
    if (rc != SQLITE_OK) {
        return QString::fromUtf8(sqlite3_errstr(rc));
    }
    return {};
}

QVariant columnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, column);
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        return QByteArray(data, sqlite3_column_bytes(stmt, column));
    }
    default:
        return {};
    }
}

} // namespace

Row::Row(QStringList columns, QVariantList values)
    : m_columns(std::move(columns))
    , m_values(std::move(values))
{ }

QVariant Row::value(int index) const
{
    return index >= 0 && index < m_values.size() ? m_values.at(index) : QVariant();
}

QVariant Row::value(const QString &column) const
{
    const int index = m_columns.indexOf(column);
    if (index >= 0) {
        return m_values.at(index);
    }
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(column, Qt::CaseInsensitive) == 0) {
            return m_values.at(i);
        }
    }
    return {};
}

bool Row::contains(const QString &column) const
{
    return m_columns.contains(column, Qt::CaseInsensitive);
}

struct Database::Statement
{
    sqlite3_stmt *stmt = nullptr;
    Statement() = default;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement() { sqlite3_finalize(stmt); }
};

Database::~Database()
{
    close();
}

Database::Database(Database &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_path(std::move(other.m_path))
    , m_lastError(std::move(other.m_lastError))
    , m_lastErrorCode(std::exchange(other.m_lastErrorCode, 0))
{ }

Database &Database::operator=(Database &&other) noexcept
{
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
        m_path = std::move(other.m_path);
        m_lastError = std::move(other.m_lastError);
        m_lastErrorCode = std::exchange(other.m_lastErrorCode, 0);
    }
    return *this;
}

bool Database::isAccessFile(const QByteArray &header)
{
    // Jet (.mdb) and ACE (.accdb) files carry their engine's name from byte 4.
    const QByteArray name = header.mid(4, 15);
    return name == "Standard Jet DB" || name == "Standard ACE DB";
}

Status Database::open(const QString &path, OpenMode mode)
{
    close();
    m_lastError.clear();
    m_lastErrorCode = 0;
    if (path.isEmpty()) {
        return fail(QStringLiteral("No database file was given"), SQLITE_CANTOPEN);
    }

    const QFileInfo info(path);
    if (info.isDir()) {
        return fail(QStringLiteral("%1 is a folder, not a database file").arg(path), SQLITE_CANTOPEN);
    }
    if (info.exists()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return fail(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()), SQLITE_CANTOPEN);
        }
        const QByteArray header = file.read(100);
        if (isAccessFile(header)) {
            return fail(QStringLiteral("%1 is a Microsoft Access database; this version needs the delivered "
                                       "SQLite file")
                            .arg(path),
                SQLITE_NOTADB);
        }
        // SQLite would take an empty file for a new, empty database; a delivered file is never empty.
        if (header.isEmpty() && mode != OpenMode::Create) {
            return fail(QStringLiteral("%1 is empty; it is not a database").arg(path), SQLITE_NOTADB);
        }
        if (!header.isEmpty() && !header.startsWith(QByteArrayView("SQLite format 3\0", 16))) {
            return fail(QStringLiteral("%1 is not an SQLite database").arg(path), SQLITE_NOTADB);
        }
    } else if (mode != OpenMode::Create) {
        return fail(QStringLiteral("%1 does not exist").arg(path), SQLITE_CANTOPEN);
    }

    const int flags = SQLITE_OPEN_READWRITE | (mode == OpenMode::Create ? SQLITE_OPEN_CREATE : 0);
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return fail(QStringLiteral("%1 cannot be opened: %2").arg(path, error), rc);
    }
    m_db = db;
    m_path = path;
    sqlite3_extended_result_codes(m_db, 1);
    // With these off, "x" is always an identifier and never silently turns into a string.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, static_cast<int *>(nullptr));
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, static_cast<int *>(nullptr));
    sqlite3_busy_timeout(m_db, BusyTimeoutMsecs);
    sqlite3_create_function_v2(m_db, "tavolin_lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
        lowerFunction, nullptr, nullptr, nullptr);

    // Reading the schema makes SQLite look at the file now, not at the first real statement.
    if (!query(QStringLiteral("PRAGMA schema_version"))) {
        const QString error = m_lastError;
        const int code = m_lastErrorCode;
        close();
        if ((code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT) {
            return fail(QStringLiteral("%1 is not an SQLite database or is damaged: %2").arg(path, error), code);
        }
        return fail(QStringLiteral("%1 cannot be opened: %2").arg(path, error), code);
    }

    // The rollback journal works on a network share; WAL does not.
    const Result<QVariant> journal = queryValue(QStringLiteral("PRAGMA journal_mode = DELETE"));
    if (!journal || journal.value().toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0) {
        qCWarning(lcDatabase) << path << "keeps its journal mode:" << (journal ? journal.value() : journal.error());
    }
    if (sqlite3_db_readonly(m_db, "main") == 1) {
        qCWarning(lcDatabase) << path << "is open read-only; changes will fail";
    }
    return {};
}

void Database::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_path.clear();
}

Status Database::fail(const QString &error, int code)
{
    m_lastError = error;
    m_lastErrorCode = code;
    qCDebug(lcDatabase).noquote() << error;
    return Status::failure(error);
}

Status Database::failFromDb(const QString &context)
{
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    const int code = sqlite3_extended_errcode(m_db);
    return fail(context.isEmpty() ? message : context + QStringLiteral(": ") + message, code);
}

Status Database::run(const QString &sql, const QVariantList *positional, const QVariantMap *named, Rows *rows)
{
    if (!m_db) {
        return fail(QStringLiteral("The database is not open"), SQLITE_MISUSE);
    }
    const QByteArray text = sql.toUtf8();
    Statement statement;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &statement.stmt, &tail) != SQLITE_OK) {
        return failFromDb({});
    }
    if (!statement.stmt) {
        return fail(QStringLiteral("The statement is empty"), SQLITE_MISUSE);
    }
    // Only comments and blanks may follow: one call runs one statement.
    if (tail && *tail) {
        Statement rest;
        const int restBytes = int(text.constData() + text.size() - tail);
        if (sqlite3_prepare_v2(m_db, tail, restBytes, &rest.stmt, nullptr) != SQLITE_OK || rest.stmt) {
            return fail(QStringLiteral("The text holds more than one statement"), SQLITE_MISUSE);
        }
    }

    const int count = sqlite3_bind_parameter_count(statement.stmt);
    if (named) {
        QSet<QString> used;
        for (int i = 1; i <= count; ++i) {
            const char *rawName = sqlite3_bind_parameter_name(statement.stmt, i);
            if (!rawName || rawName[0] == '?') {
                return fail(
                    QStringLiteral("Parameter %1 has no name but the values are given by name").arg(i), SQLITE_RANGE);
            }
            const QString fullName = QString::fromUtf8(rawName);
            const QString bare = fullName.mid(1);
            QString key;
            if (named->contains(bare)) {
                key = bare;
            } else if (named->contains(fullName)) {
                key = fullName;
            } else {
                return fail(QStringLiteral("Parameter %1 has no value").arg(fullName), SQLITE_RANGE);
            }
            used.insert(key);
            const QString error = bindValue(statement.stmt, i, named->value(key));
            if (!error.isEmpty()) {
                return fail(QStringLiteral("Parameter %1: %2").arg(fullName, error), SQLITE_MISMATCH);
            }
        }
        for (auto it = named->cbegin(); it != named->cend(); ++it) {
            if (!used.contains(it.key())) {
                return fail(QStringLiteral("The statement has no parameter %1").arg(it.key()), SQLITE_RANGE);
            }
        }
    } else {
        const qsizetype given = positional ? positional->size() : 0;
        if (given != count) {
            return fail(
                QStringLiteral("The statement takes %1 values, %2 were given").arg(count).arg(given), SQLITE_RANGE);
        }
        for (int i = 1; i <= count; ++i) {
            const QString error = bindValue(statement.stmt, i, positional->at(i - 1));
            if (!error.isEmpty()) {
                return fail(QStringLiteral("Parameter %1: %2").arg(i).arg(error), SQLITE_MISMATCH);
            }
        }
    }

    QStringList columns;
    if (rows) {
        const int columnCount = sqlite3_column_count(statement.stmt);
        for (int c = 0; c < columnCount; ++c) {
            columns.append(QString::fromUtf8(sqlite3_column_name(statement.stmt, c)));
        }
    }
    for (;;) {
        const int rc = sqlite3_step(statement.stmt);
        if (rc == SQLITE_DONE) {
            return {};
        }
        if (rc != SQLITE_ROW) {
            return failFromDb({});
        }
        if (rows) {
            QVariantList values;
            values.reserve(columns.size());
            for (int c = 0; c < columns.size(); ++c) {
                values.append(columnValue(statement.stmt, c));
            }
            rows->append(Row(columns, std::move(values)));
        }
    }
}

Status Database::exec(const QString &sql, const QVariantList &params)
{
    return run(sql, &params, nullptr, nullptr);
}

Status Database::exec(const QString &sql, const QVariantMap &params)
{
    return run(sql, nullptr, &params, nullptr);
}

Result<Rows> Database::query(const QString &sql, const QVariantList &params)
{
    Rows rows;
    const Status status = run(sql, &params, nullptr, &rows);
    if (!status) {
        return Result<Rows>::failure(status.error());
    }
    return rows;
}

Result<Rows> Database::query(const QString &sql, const QVariantMap &params)
{
    Rows rows;
    const Status status = run(sql, nullptr, &params, &rows);
    if (!status) {
        return Result<Rows>::failure(status.error());
    }
    return rows;
}

Result<QVariant> Database::queryValue(const QString &sql, const QVariantList &params)
{
    const Result<Rows> rows = query(sql, params);
    if (!rows) {
        return Result<QVariant>::failure(rows.error());
    }
    return rows.value().isEmpty() ? QVariant() : rows.value().first().value(0);
}

Status Database::executeScript(const QString &sql)
{
    if (!m_db) {
        return fail(QStringLiteral("The database is not open"), SQLITE_MISUSE);
    }
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString error = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(message);
        return fail(error, sqlite3_extended_errcode(m_db));
    }
    return {};
}

qint64 Database::changes() const
{
    return m_db ? sqlite3_changes64(m_db) : 0;
}

bool Database::inTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

Transaction::Transaction(Database &db)
    : m_db(db)
{
    const Status begun = m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    m_active = begun.ok();
    if (!m_active) {
        m_error = begun.error();
    }
}

Transaction::~Transaction()
{
    rollback();
}

Status Transaction::commit()
{
    if (!m_active) {
        return Status::failure(QStringLiteral("No transaction is active"));
    }
    const Status committed = m_db.exec(QStringLiteral("COMMIT"));
    if (committed) {
        m_active = false;
    }
    return committed;
}

void Transaction::rollback()
{
    if (!m_active) {
        return;
    }
    m_active = false;
    // SQLite may already have rolled back on its own (after a full disk, for instance).
    if (m_db.inTransaction() && !m_db.exec(QStringLiteral("ROLLBACK"))) {
        qCWarning(lcDatabase).noquote() << "Rollback failed:" << m_db.lastError();
    }
}

} // namespace tavolin
