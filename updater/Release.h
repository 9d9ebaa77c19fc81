#pragma once

// Signed releases. A release folder holds its files, "release.manifest" and
// "release.manifest.sig". The manifest names the release's version and the SHA-256 of every
// file; the signature is a detached Ed25519 signature of the manifest's bytes. A folder is a
// valid release of version V only when the signature verifies, the manifest names V, every
// listed file is there with its digest, and nothing else is there: so no file can be swapped,
// added or left out, and a release cannot be presented as another version.
//
// The manifest is text, one item a line (LF):
//     tavolin-release 1
//     version 10
//     sha256 9f86d081884c7d65...  setup
// The name is the rest of the line after the digest and two blanks.

#include "common/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tavolin::release {

inline constexpr char16_t manifestName[] = u"release.manifest";
inline constexpr char16_t signatureName[] = u"release.manifest.sig";

struct ReleaseFile
{
    QString name;
    QByteArray sha256; // 32 bytes
};

struct Manifest
{
    QString version;
    QList<ReleaseFile> files;

    QByteArray toBytes() const;
    static Result<Manifest> parse(const QByteArray &bytes);
};

// Whether a name from outside (a server listing, a manifest) may become a file name in a release
// folder: not empty, no path separator, no "..", no control characters, not too long.
bool isSafeFileName(const QString &name);
// The manifest and its signature: part of every release, never listed in the manifest.
bool isManifestFile(const QString &name);

enum class Unlisted {
    Refuse, // a file the manifest does not name makes the folder invalid
    Remove, // such files are deleted (a download pattern may match more than the release)
};

// Checks `folder` as a release of `version` signed by the key of `publicKeyFile`.
Status verifyFolder(
    const QString &folder, const QString &version, const QString &publicKeyFile, Unlisted unlisted = Unlisted::Refuse);

// Writes and signs the manifest of the files in `folder` (every regular file but the manifest
// and its signature) as release `version`.
Status signFolder(const QString &folder, const QString &version, const QString &privateKeyFile);

} // namespace tavolin::release
