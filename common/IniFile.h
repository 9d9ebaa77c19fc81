#pragma once

#include "common/Regional.h"
#include "common/Result.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavolin {

// An INI text held as its lines, so that lines the program does not touch stay as they were.
// Section and key names match without regard to case and surrounding blanks; the value is the
// rest of the line after the first '='. The first occurrence of a key wins.
class IniDocument
{
public:
    // Decodes UTF-8 when the bytes are valid UTF-8, Windows-1252 otherwise.
    static IniDocument parse(const QByteArray &bytes);
    static IniDocument fromText(const QString &text);
    // Whether a section or key name can be written and found again: not blank, no '=', '[', ']'
    // or control characters, and no key that would read as a comment. Names that come from
    // outside (user names, server listings) must pass this before they become keys.
    static bool isValidName(const QString &name);

    std::optional<QString> value(const QString &section, const QString &key) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    bool removeKey(const QString &section, const QString &key);
    QStringList keys(const QString &section) const;
    QStringList sections() const;
    bool hasSection(const QString &section) const;

    QString toText() const;
    // Windows-1252 when every character fits and the bytes cannot be mistaken for UTF-8 by
    // parse(); UTF-8 otherwise. New lines get CRLF unless the file used LF throughout.
    QByteArray toBytes() const;

private:
    // Each line keeps its own ending, so that a file with mixed endings or without a final line
    // break is written back exactly as it was, apart from the lines that change.
    enum class Ending : quint8 { None, Lf, CrLf, Cr };
    struct Line
    {
        QString text;
        Ending ending = Ending::CrLf;
    };

    int findSection(const QString &section) const;
    int findKey(int sectionLine, const QString &key) const;
    int sectionEnd(int sectionLine) const;
    void insertLine(int at, const QString &text);

    QList<Line> m_lines;
    Ending m_newEnding = Ending::CrLf;
};

// The settings-file accessor. Every operation opens the file afresh, acts on one value and
// lets the file go: there is no cache, so a write is on disk before the call returns.
// The file name matches without regard to case: when no file has the exact name, one whose name
// differs only in case is read and written instead.
// Writes are atomic and durable (temporary file, fsync, rename, fsync of the folder).
class IniFile
{
public:
    explicit IniFile(QString path, const Regional &regional = Regional::standard());

    const QString &path() const { return m_path; }
    // How times, dates and numbers are written (for values of writeValues()).
    const Regional &regional() const { return m_regional; }

    // Files holding secrets are created and rewritten readable by the owner alone.
    void setPrivate(bool ownerOnly) { m_ownerOnly = ownerOnly; }

    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    double readFloat(const QString &section, const QString &key, double defaultValue) const;
    // Milliseconds from midnight (hours above 23 allowed).
    qint64 readTime(const QString &section, const QString &key, qint64 defaultMsecs) const;
    QDate readDate(const QString &section, const QString &key, const QDate &defaultValue) const;
    QDateTime readDateTime(const QString &section, const QString &key, const QDateTime &defaultValue) const;
    std::optional<QString> readRaw(const QString &section, const QString &key) const;

    Status writeString(const QString &section, const QString &key, const QString &value);
    Status writeInteger(const QString &section, const QString &key, int value);
    Status writeBool(const QString &section, const QString &key, bool value);
    Status writeFloat(const QString &section, const QString &key, double value);
    Status writeTime(const QString &section, const QString &key, qint64 msecs);
    Status writeDate(const QString &section, const QString &key, const QDate &value);
    Status writeDateTime(const QString &section, const QString &key, const QDateTime &value);

    Status deleteKey(const QString &section, const QString &key);

    // One value to write (or, without a value, a key to delete).
    struct Change
    {
        QString section;
        QString key;
        std::optional<QString> value;
    };
    // Several values in one atomic write: a crash leaves all of them on disk or none, so that a
    // credited coin and its takings can never be half written.
    Status writeValues(const QList<Change> &changes);

    QStringList sectionKeys(const QString &section) const;

    // The whole file, parsed once (language files are read this way, once per localisation run).
    IniDocument load() const;

private:
    // nullopt when the file exists but cannot be read; an empty document when it does not exist.
    std::optional<IniDocument> loadForUpdate(const QString &path) const;
    Status update(const QString &section, const QString &key, const std::optional<QString> &value);
    Status update(const QList<Change> &changes);

    QString m_path;
    Regional m_regional;
    bool m_ownerOnly = false;
};

// Replaces a file's contents atomically and durably.
Status writeFileAtomically(const QString &path, const QByteArray &bytes, bool ownerOnly = false);

} // namespace tavolin
