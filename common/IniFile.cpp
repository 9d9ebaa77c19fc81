#include "common/IniFile.h"

#include "common/Cp1252.h"
#include "common/DateTime.h"
#include "platform/DurableWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringDecoder>

Q_LOGGING_CATEGORY(lcIni, "tavolin.ini")

namespace tavolin {

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The section name of a "[name]" line, or nullopt for other lines.
std::optional<QString> sectionOf(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) {
        return std::nullopt;
    }
    const int close = t.indexOf(QLatin1Char(']'));
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

bool isComment(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char(';'));
}

// A value must stay on its own line: line breaks would start new keys.
QString singleLine(const QString &value)
{
    if (!value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r'))) {
        return value;
    }
    QString v = value;
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

// The text of a file's bytes: UTF-8 when they are valid UTF-8, Windows-1252 otherwise.
QString decodeText(const QByteArray &input)
{
    QByteArrayView bytes(input);
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes = bytes.sliced(3);
    }
    bool ascii = true;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        return QString::fromLatin1(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        text = cp1252::decode(bytes.toByteArray());
    }
    return text;
}

// The file that `path` names when file names are matched without regard to case: `path` itself
// when it exists, else the one file in its folder whose name differs only in case (a file brought
// over from a Windows terminal as "infotavolin.ini" or "VER.INI"), else `path`.
QString existingSpelling(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        return path;
    }
    const QDir folder = info.absoluteDir();
    const QStringList names =
        folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0) {
            return folder.filePath(name);
        }
    }
    return path;
}

} // namespace

bool IniDocument::isValidName(const QString &name)
{
    const QString trimmed = name.trimmed();
    // A key line starting with ';' would be read as a comment.
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';'))) {
        return false;
    }
    for (QChar c : name) {
        if (c == QLatin1Char('=') || c == QLatin1Char('[') || c == QLatin1Char(']') ||
            c.category() == QChar::Other_Control) {
            return false;
        }
    }
    return true;
}

IniDocument IniDocument::parse(const QByteArray &bytes)
{
    return fromText(decodeText(bytes));
}

IniDocument IniDocument::fromText(const QString &input)
{
    IniDocument doc;
    qsizetype begin = 0;
    // Byte-order marks at the start are no text of the file.
    while (begin < input.size() && input.at(begin) == QChar(0xFEFF)) {
        ++begin;
    }
    bool sawCrLf = false;
    bool sawLf = false;
    while (begin < input.size()) {
        const qsizetype newline = input.indexOf(QLatin1Char('\n'), begin);
        Line line;
        if (newline < 0) {
            line.text = input.mid(begin);
            line.ending = Ending::None;
            if (line.text.endsWith(QLatin1Char('\r'))) {
                line.text.chop(1);
                line.ending = Ending::Cr;
            }
            begin = input.size();
        } else {
            line.text = input.mid(begin, newline - begin);
            line.ending = Ending::Lf;
            if (line.text.endsWith(QLatin1Char('\r'))) {
                line.text.chop(1);
                line.ending = Ending::CrLf;
            }
            begin = newline + 1;
        }
        sawCrLf = sawCrLf || line.ending == Ending::CrLf;
        sawLf = sawLf || line.ending == Ending::Lf;
        doc.m_lines.append(std::move(line));
    }
    doc.m_newEnding = (sawLf && !sawCrLf) ? Ending::Lf : Ending::CrLf;
    return doc;
}

int IniDocument::findSection(const QString &section) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const auto name = sectionOf(m_lines.at(i).text);
        if (name && sameName(*name, section)) {
            return i;
        }
    }
    return -1;
}

int IniDocument::sectionEnd(int sectionLine) const
{
    int i = sectionLine + 1;
    while (i < m_lines.size() && !sectionOf(m_lines.at(i).text)) {
        ++i;
    }
    return i;
}

int IniDocument::findKey(int sectionLine, const QString &key) const
{
    const int end = sectionEnd(sectionLine);
    for (int i = sectionLine + 1; i < end; ++i) {
        const QString &line = m_lines.at(i).text;
        if (isComment(line)) {
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && sameName(line.left(eq), key)) {
            return i;
        }
    }
    return -1;
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    const int s = findSection(section);
    if (s < 0) {
        return std::nullopt;
    }
    const int k = findKey(s, key);
    if (k < 0) {
        return std::nullopt;
    }
    const QString &line = m_lines.at(k).text;
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

void IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString v = singleLine(value);
    int s = findSection(section);
    if (s < 0) {
        insertLine(m_lines.size(), QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        insertLine(m_lines.size(), key.trimmed() + QLatin1Char('=') + v);
        return;
    }
    const int k = findKey(s, key);
    if (k >= 0) {
        QString &line = m_lines[k].text;
        line = line.left(line.indexOf(QLatin1Char('='))) + QLatin1Char('=') + v;
        return;
    }
    // After the section's last non-blank line, so blank separators stay between sections.
    int insertAt = sectionEnd(s);
    while (insertAt > s + 1 && m_lines.at(insertAt - 1).text.trimmed().isEmpty()) {
        --insertAt;
    }
    insertLine(insertAt, key.trimmed() + QLatin1Char('=') + v);
}

void IniDocument::insertLine(int at, const QString &text)
{
    // A last line without a line break (or ending in a lone CR) gets one, or the new line would
    // continue it.
    if (at > 0 && (m_lines.at(at - 1).ending == Ending::None || m_lines.at(at - 1).ending == Ending::Cr)) {
        Line &previous = m_lines[at - 1];
        // A text that ends in CR keeps it only before a CR LF: before a bare LF, the pair would
        // read back as one line break and the value would lose its last character.
        previous.ending =
            (m_newEnding == Ending::Lf && previous.text.endsWith(QLatin1Char('\r'))) ? Ending::CrLf : m_newEnding;
    }
    m_lines.insert(at, Line{text, m_newEnding});
}

bool IniDocument::removeKey(const QString &section, const QString &key)
{
    const int s = findSection(section);
    if (s < 0) {
        return false;
    }
    const int k = findKey(s, key);
    if (k < 0) {
        return false;
    }
    m_lines.removeAt(k);
    return true;
}

QStringList IniDocument::keys(const QString &section) const
{
    QStringList result;
    const int s = findSection(section);
    if (s < 0) {
        return result;
    }
    const int end = sectionEnd(s);
    for (int i = s + 1; i < end; ++i) {
        const QString &line = m_lines.at(i).text;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && !isComment(line)) {
            result.append(line.left(eq).trimmed());
        }
    }
    return result;
}

QStringList IniDocument::sections() const
{
    QStringList result;
    for (const Line &line : m_lines) {
        if (const auto name = sectionOf(line.text)) {
            result.append(*name);
        }
    }
    return result;
}

bool IniDocument::hasSection(const QString &section) const
{
    return findSection(section) >= 0;
}

QString IniDocument::toText() const
{
    QString text;
    for (const Line &line : m_lines) {
        text += line.text;
        switch (line.ending) {
        case Ending::None:
            break;
        case Ending::Lf:
            text += QLatin1Char('\n');
            break;
        case Ending::CrLf:
            text += QLatin1String("\r\n");
            break;
        case Ending::Cr:
            text += QLatin1Char('\r');
            break;
        }
    }
    return text;
}

QByteArray IniDocument::toBytes() const
{
    const QString text = toText();
    // Windows-1252 bytes can happen to be valid UTF-8 ("Ã©" is the UTF-8 of "é"); such a text is
    // written in UTF-8 so that it reads back as it was written.
    if (auto encoded = cp1252::encode(text); encoded && decodeText(*encoded) == text) {
        return *encoded;
    }
    return text.toUtf8();
}

IniFile::IniFile(QString path, const Regional &regional)
    : m_path(std::move(path))
    , m_regional(regional)
{ }

IniDocument IniFile::load() const
{
    QFile file(existingSpelling(m_path));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return IniDocument::parse(file.readAll());
}

std::optional<IniDocument> IniFile::loadForUpdate(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.exists()) {
            return std::nullopt;
        }
        return IniDocument();
    }
    return IniDocument::parse(file.readAll());
}

std::optional<QString> IniFile::readRaw(const QString &section, const QString &key) const
{
    return load().value(section, key);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    return readRaw(section, key).value_or(defaultValue);
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const auto raw = readRaw(section, key);
    if (!raw) {
        return defaultValue;
    }
    bool ok = false;
    const int value = raw->trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    const auto raw = readRaw(section, key);
    if (!raw) {
        return defaultValue;
    }
    bool ok = false;
    const int value = raw->trimmed().toInt(&ok);
    return ok ? value != 0 : defaultValue;
}

double IniFile::readFloat(const QString &section, const QString &key, double defaultValue) const
{
    const auto raw = readRaw(section, key);
    if (!raw) {
        return defaultValue;
    }
    return m_regional.parseFloat(*raw).value_or(defaultValue);
}

qint64 IniFile::readTime(const QString &section, const QString &key, qint64 defaultMsecs) const
{
    const auto raw = readRaw(section, key);
    if (!raw) {
        return defaultMsecs;
    }
    return m_regional.parseTime(*raw).value_or(defaultMsecs);
}

QDate IniFile::readDate(const QString &section, const QString &key, const QDate &defaultValue) const
{
    const auto raw = readRaw(section, key);
    if (!raw) {
        return defaultValue;
    }
    return m_regional.parseDate(*raw).value_or(defaultValue);
}

QDateTime IniFile::readDateTime(const QString &section, const QString &key, const QDateTime &defaultValue) const
{
    const auto raw = readRaw(section, key);
    if (!raw) {
        return defaultValue;
    }
    const QString text = raw->trimmed();
    const int blank = text.indexOf(QLatin1Char(' '));
    const auto date = m_regional.parseDate(blank < 0 ? text : text.left(blank));
    if (!date) {
        return defaultValue;
    }
    qint64 msecs = 0;
    if (blank >= 0) {
        const auto time = m_regional.parseTime(text.mid(blank + 1));
        if (!time || *time >= datetime::MsecsPerDay) {
            return defaultValue;
        }
        msecs = *time;
    }
    return QDateTime(*date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)));
}

Status IniFile::update(const QString &section, const QString &key, const std::optional<QString> &value)
{
    return update(QList<Change>{{section, key, value}});
}

Status IniFile::update(const QList<Change> &changes)
{
    for (const Change &change : changes) {
        if (!IniDocument::isValidName(change.section) || !IniDocument::isValidName(change.key)) {
            qCWarning(lcIni) << "refused a write with an invalid section or key name in" << m_path;
            return Status::failure(QStringLiteral("invalid section or key name"));
        }
    }
    const QString path = existingSpelling(m_path);
    // Rewriting a file that exists but cannot be read would drop every other value in it.
    std::optional<IniDocument> loaded = loadForUpdate(path);
    if (!loaded) {
        qCWarning(lcIni) << "cannot read" << path << "- left it as it is";
        return Status::failure(QStringLiteral("cannot read ") + path);
    }
    IniDocument &doc = *loaded;
    bool changed = false;
    for (const Change &change : changes) {
        if (change.value) {
            doc.setValue(change.section, change.key, *change.value);
            changed = true;
        } else if (doc.removeKey(change.section, change.key)) {
            changed = true;
        }
    }
    if (!changed) {
        return {};
    }
    const QFileInfo info(path);
    if (!info.absoluteDir().exists()) {
        QDir().mkpath(info.absolutePath());
    }
    Status status = writeFileDurably(path, doc.toBytes(), m_ownerOnly);
    if (!status) {
        qCWarning(lcIni) << "write failed:" << status.error();
    }
    return status;
}

Status IniFile::writeValues(const QList<Change> &changes)
{
    return update(changes);
}

Status IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    return update(section, key, value);
}

Status IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return update(section, key, QString::number(value));
}

Status IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return update(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

Status IniFile::writeFloat(const QString &section, const QString &key, double value)
{
    return update(section, key, m_regional.formatFloat(value));
}

Status IniFile::writeTime(const QString &section, const QString &key, qint64 msecs)
{
    return update(section, key, m_regional.formatTime(msecs));
}

Status IniFile::writeDate(const QString &section, const QString &key, const QDate &value)
{
    return update(section, key, m_regional.formatDate(value));
}

Status IniFile::writeDateTime(const QString &section, const QString &key, const QDateTime &value)
{
    return update(section, key,
        m_regional.formatDate(value.date()) + QLatin1Char(' ') +
            m_regional.formatTime(value.time().msecsSinceStartOfDay()));
}

Status IniFile::deleteKey(const QString &section, const QString &key)
{
    return update(section, key, std::nullopt);
}

QStringList IniFile::sectionKeys(const QString &section) const
{
    return load().keys(section);
}

Status writeFileAtomically(const QString &path, const QByteArray &bytes, bool ownerOnly)
{
    return writeFileDurably(path, bytes, ownerOnly);
}

} // namespace tavolin
