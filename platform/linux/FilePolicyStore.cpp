#include "platform/linux/FilePolicyStore.h"

#include "common/IniFile.h"
#include "platform/DurableWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPolicies, "tavolin.policies")

namespace tavolin {

namespace {

const QLatin1String DwordPrefix("dword:");
const QLatin1String StringPrefix("sz:");

bool isAsciiHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
        (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool hasControl(const QString &text, bool allowTab)
{
    return std::any_of(text.cbegin(), text.cend(), [allowTab](QChar c) {
        return c.category() == QChar::Other_Control && !(allowTab && c == QLatin1Char('\t'));
    });
}

// The hive as it is on disk; a file that is not there yet is an empty hive.
Result<IniDocument> load(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        return IniDocument();
    }
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        return Result<IniDocument>::failure(QStringLiteral("cannot read the policy hive %1").arg(path));
    }
    return IniDocument::parse(file.readAll());
}

Status save(const QString &path, const IniDocument &doc)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        return Status::failure(QStringLiteral("cannot create the folder of the policy hive %1").arg(path));
    }
    // Always UTF-8, so that reading it back never guesses the encoding.
    return writeFileDurably(path, doc.toText().toUtf8(), true);
}

bool keyExistsIn(const IniDocument &doc, const QString &key)
{
    const QString below = key + QLatin1Char('\\');
    const QStringList sections = doc.sections();
    return std::any_of(sections.cbegin(), sections.cend(), [&](const QString &section) {
        return section.compare(key, Qt::CaseInsensitive) == 0 || section.startsWith(below, Qt::CaseInsensitive);
    });
}

} // namespace

FilePolicyStore::FilePolicyStore(QString hivePath)
    : m_path(std::move(hivePath))
{ }

bool FilePolicyStore::isValidKeyPath(const QString &key)
{
    const QString k = key.trimmed();
    if (k.isEmpty() || k.contains(QLatin1Char('[')) || k.contains(QLatin1Char(']')) || hasControl(k, false)) {
        return false;
    }
    const QStringList parts = k.split(QLatin1Char('\\'));
    return std::none_of(parts.cbegin(), parts.cend(), [](const QString &part) {
        return part.trimmed().isEmpty();
    });
}

bool FilePolicyStore::isValidValueName(const QString &name)
{
    if (name.isEmpty() || name != name.trimmed() || name.startsWith(QLatin1Char(';')) || hasControl(name, false)) {
        return false;
    }
    return !name.contains(QLatin1Char('=')) && !name.contains(QLatin1Char('[')) && !name.contains(QLatin1Char(']'));
}

bool FilePolicyStore::keyExists(const QString &key) const
{
    if (!isValidKeyPath(key)) {
        return false;
    }
    const auto doc = load(m_path);
    return doc && keyExistsIn(doc.value(), key.trimmed());
}

Status FilePolicyStore::createKey(const QString &key)
{
    if (!isValidKeyPath(key)) {
        qCWarning(lcPolicies) << "refused to create a key with an invalid path:" << key;
        return Status::failure(QStringLiteral("invalid key path"));
    }
    auto doc = load(m_path);
    if (!doc) {
        qCWarning(lcPolicies).noquote() << doc.error();
        return Status::failure(doc.error());
    }
    const QString k = key.trimmed();
    if (keyExistsIn(doc.value(), k)) {
        return {};
    }
    QString text = doc.value().toText();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) {
        text += QLatin1String("\r\n");
    }
    text += QLatin1Char('[') + k + QLatin1String("]\r\n");
    Status status = save(m_path, IniDocument::fromText(text));
    if (!status) {
        qCWarning(lcPolicies).noquote() << "cannot create key" << k << ":" << status.error();
    }
    return status;
}

Status FilePolicyStore::write(const QString &key, const QString &name, const QString &stored)
{
    if (!isValidKeyPath(key) || !isValidValueName(name)) {
        qCWarning(lcPolicies) << "refused a write with an invalid key path or value name:" << key << name;
        return Status::failure(QStringLiteral("invalid key path or value name"));
    }
    auto doc = load(m_path);
    if (!doc) {
        qCWarning(lcPolicies).noquote() << doc.error();
        return Status::failure(doc.error());
    }
    const QString k = key.trimmed();
    if (!keyExistsIn(doc.value(), k)) {
        qCWarning(lcPolicies).noquote() << "cannot write" << name << "into the missing key" << k;
        return Status::failure(QStringLiteral("the key %1 does not exist").arg(k));
    }
    // The policies are applied at every start: a value that already holds what is written costs
    // no rewrite of the hive.
    if (doc.value().value(k, name) == stored) {
        return {};
    }
    doc.value().setValue(k, name, stored);
    Status status = save(m_path, doc.value());
    if (!status) {
        qCWarning(lcPolicies).noquote() << "cannot write" << name << "into" << k << ":" << status.error();
    }
    return status;
}

Status FilePolicyStore::writeDword(const QString &key, const QString &name, quint32 value)
{
    return write(key, name, DwordPrefix + QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')));
}

Status FilePolicyStore::writeString(const QString &key, const QString &name, const QString &value)
{
    if (hasControl(value, true)) {
        qCWarning(lcPolicies) << "refused a string with line breaks or control characters for" << name;
        return Status::failure(QStringLiteral("the text holds control characters"));
    }
    return write(key, name, StringPrefix + value);
}

std::optional<QString> FilePolicyStore::read(const QString &key, const QString &name) const
{
    if (!isValidKeyPath(key) || !isValidValueName(name)) {
        return std::nullopt;
    }
    const auto doc = load(m_path);
    if (!doc) {
        qCWarning(lcPolicies).noquote() << doc.error();
        return std::nullopt;
    }
    return doc.value().value(key.trimmed(), name);
}

std::optional<quint32> FilePolicyStore::readDword(const QString &key, const QString &name) const
{
    const auto stored = read(key, name);
    if (!stored || !stored->startsWith(DwordPrefix, Qt::CaseInsensitive)) {
        return std::nullopt;
    }
    // One to eight hexadecimal digits, nothing else: a damaged line reads as no value.
    const QString digits = stored->mid(DwordPrefix.size()).trimmed();
    const bool hex = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) {
        return isAsciiHexDigit(c);
    });
    if (digits.isEmpty() || digits.size() > 8 || !hex) {
        return std::nullopt;
    }
    return static_cast<quint32>(digits.toULong(nullptr, 16));
}

std::optional<QString> FilePolicyStore::readString(const QString &key, const QString &name) const
{
    const auto stored = read(key, name);
    if (!stored || !stored->startsWith(StringPrefix, Qt::CaseInsensitive)) {
        return std::nullopt;
    }
    return stored->mid(StringPrefix.size());
}

} // namespace tavolin
