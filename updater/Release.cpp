#include "updater/Release.h"

#include "platform/Crypto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace tavolin::release {

namespace {

constexpr QByteArrayView header = "tavolin-release 1";
constexpr QByteArrayView versionTag = "version ";
constexpr QByteArrayView digestTag = "sha256 ";
constexpr qsizetype maxNameBytes = 255;

bool hasControlCharacters(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return true;
        }
    }
    return false;
}

Result<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Result<QByteArray>::failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    }
    return file.readAll();
}

// The entries of a release folder, hidden ones included; symbolic links count as entries, so
// they are refused as unlisted (or as not regular) rather than followed.
QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

QByteArray Manifest::toBytes() const
{
    QByteArray bytes = header.toByteArray() + '\n';
    bytes += versionTag.toByteArray() + version.toUtf8() + '\n';
    for (const ReleaseFile &file : files) {
        bytes += digestTag.toByteArray() + file.sha256.toHex() + "  " + file.name.toUtf8() + '\n';
    }
    return bytes;
}

Result<Manifest> Manifest::parse(const QByteArray &bytes)
{
    auto fail = [](const QString &why) {
        return Result<Manifest>::failure(QStringLiteral("the release manifest is malformed: ") + why);
    };
    if (!bytes.endsWith('\n')) {
        return fail(QStringLiteral("it does not end with a line break"));
    }
    const QList<QByteArray> lines = bytes.chopped(1).split('\n');
    if (lines.size() < 2 || lines.at(0) != header) {
        return fail(QStringLiteral("no header"));
    }
    Manifest manifest;
    if (!lines.at(1).startsWith(versionTag)) {
        return fail(QStringLiteral("no version"));
    }
    manifest.version = QString::fromUtf8(lines.at(1).mid(versionTag.size()));
    if (manifest.version.isEmpty() || hasControlCharacters(manifest.version)) {
        return fail(QStringLiteral("an empty or unreadable version"));
    }
    QSet<QString> seen;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (!line.startsWith(digestTag) || line.size() < digestTag.size() + 64 + 3 ||
            line.mid(digestTag.size() + 64, 2) != "  ") {
            return fail(QStringLiteral("line %1").arg(i + 1));
        }
        const QByteArray hex = line.mid(digestTag.size(), 64);
        const QByteArray digest = QByteArray::fromHex(hex);
        if (digest.size() != 32 || digest.toHex() != hex.toLower()) {
            return fail(QStringLiteral("a digest on line %1").arg(i + 1));
        }
        const QString name = QString::fromUtf8(line.mid(digestTag.size() + 66));
        if (!isSafeFileName(name) || isManifestFile(name)) {
            return fail(QStringLiteral("the name \"%1\"").arg(name));
        }
        if (seen.contains(name)) {
            return fail(QStringLiteral("\"%1\" twice").arg(name));
        }
        seen.insert(name);
        manifest.files.append({name, digest});
    }
    return manifest;
}

bool isSafeFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && !name.contains(QLatin1String("..")) &&
        !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !hasControlCharacters(name) &&
        name.toUtf8().size() <= maxNameBytes;
}

bool isManifestFile(const QString &name)
{
    return name == QStringView(manifestName) || name == QStringView(signatureName);
}

Status verifyFolder(const QString &folder, const QString &version, const QString &publicKeyFile, Unlisted unlisted)
{
    QDir dir(folder);
    const Result<QByteArray> manifestBytes = readFile(dir.filePath(QString::fromUtf16(manifestName)));
    if (!manifestBytes) {
        return Status::failure(manifestBytes.error());
    }
    const Result<QByteArray> signature = readFile(dir.filePath(QString::fromUtf16(signatureName)));
    if (!signature) {
        return Status::failure(signature.error());
    }
    const Status signedByUs = crypto::verifyEd25519(publicKeyFile, manifestBytes.value(), signature.value());
    if (!signedByUs) {
        return Status::failure(QStringLiteral("the release manifest's signature: ") + signedByUs.error());
    }
    const Result<Manifest> manifest = Manifest::parse(manifestBytes.value());
    if (!manifest) {
        return Status::failure(manifest.error());
    }
    if (manifest.value().version != version) {
        return Status::failure(QStringLiteral("the release is signed as version \"%1\", not \"%2\"")
                                   .arg(manifest.value().version, version));
    }
    QSet<QString> listed;
    for (const ReleaseFile &file : manifest.value().files) {
        listed.insert(file.name);
        const QFileInfo info(dir.filePath(file.name));
        if (info.isSymLink() || !info.isFile()) {
            return Status::failure(QStringLiteral("the release file \"%1\" is missing").arg(file.name));
        }
        const Result<QByteArray> digest = crypto::sha256OfFile(info.filePath());
        if (!digest) {
            return Status::failure(digest.error());
        }
        if (digest.value() != file.sha256) {
            return Status::failure(QStringLiteral("the release file \"%1\" is not the one signed").arg(file.name));
        }
    }
    for (const QString &entry : folderEntries(folder)) {
        if (listed.contains(entry) || isManifestFile(entry)) {
            continue;
        }
        const QFileInfo info(dir.filePath(entry));
        const bool removed = unlisted == Unlisted::Remove &&
            (info.isDir() && !info.isSymLink() ? QDir(info.filePath()).removeRecursively() : dir.remove(entry));
        if (!removed) {
            return Status::failure(QStringLiteral("\"%1\" is not part of the signed release").arg(entry));
        }
    }
    return {};
}

Status signFolder(const QString &folder, const QString &version, const QString &privateKeyFile)
{
    Manifest manifest;
    manifest.version = version;
    if (version.isEmpty() || hasControlCharacters(version)) {
        return Status::failure(QStringLiteral("a release version must be a non-empty line of text"));
    }
    const QDir dir(folder);
    for (const QString &entry : folderEntries(folder)) {
        if (isManifestFile(entry)) {
            continue;
        }
        const QFileInfo info(dir.filePath(entry));
        if (info.isSymLink() || !info.isFile() || !isSafeFileName(entry)) {
            return Status::failure(
                QStringLiteral("\"%1\" cannot be part of a release (only plain files with plain names)").arg(entry));
        }
        const Result<QByteArray> digest = crypto::sha256OfFile(info.filePath());
        if (!digest) {
            return Status::failure(digest.error());
        }
        manifest.files.append({entry, digest.value()});
    }
    const QByteArray bytes = manifest.toBytes();
    const Result<QByteArray> signature = crypto::signEd25519(privateKeyFile, bytes);
    if (!signature) {
        return Status::failure(signature.error());
    }
    QFile manifestFile(dir.filePath(QString::fromUtf16(manifestName)));
    QFile signatureFile(dir.filePath(QString::fromUtf16(signatureName)));
    if (!manifestFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || manifestFile.write(bytes) != bytes.size() ||
        !manifestFile.flush() || !signatureFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        signatureFile.write(signature.value()) != signature.value().size() || !signatureFile.flush()) {
        return Status::failure(QStringLiteral("cannot write the manifest in %1").arg(folder));
    }
    return {};
}

} // namespace tavolin::release
