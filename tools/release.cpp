// Makes and signs a release for the updater.
//
//   tavolin-release keygen PRIVATE.pem PUBLIC.pem
//       A new Ed25519 key pair. The public key goes to terminals as ftp/release.pub (or where
//       [update] publickey points); the private key stays with the distributor.
//   tavolin-release make PRIVATE.pem VERSION FOLDER [FILE...]
//       Copies the FILEs into FOLDER (created when missing), then writes release.manifest with
//       the version and the SHA-256 of every file in FOLDER, and its signature release.manifest.sig.
//       Upload FOLDER's files to the update server's folder, then the version file naming VERSION.

#include "updater/Release.h"
#include "platform/Crypto.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

using namespace tavolin;

namespace {

int fail(const QString &message)
{
    QTextStream(stderr) << "tavolin-release: " << message << '\n';
    return 1;
}

int usage()
{
    QTextStream(stderr) << "usage: tavolin-release keygen PRIVATE.pem PUBLIC.pem\n"
                           "       tavolin-release make PRIVATE.pem VERSION FOLDER [FILE...]\n";
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 3 && args.at(0) == QLatin1String("keygen")) {
        if (QFileInfo::exists(args.at(1))) {
            return fail(QStringLiteral("%1 exists; a key is never overwritten").arg(args.at(1)));
        }
        const Status made = crypto::makeEd25519KeyPair(args.at(1), args.at(2));
        return made ? 0 : fail(made.error());
    }
    if (args.size() >= 4 && args.at(0) == QLatin1String("make")) {
        const QString key = args.at(1);
        const QString version = args.at(2);
        const QString folder = args.at(3);
        if (!QDir().mkpath(folder)) {
            return fail(QStringLiteral("cannot make the folder %1").arg(folder));
        }
        for (const QString &file : args.mid(4)) {
            const QFileInfo info(file);
            if (!info.isFile() || !release::isSafeFileName(info.fileName()) ||
                release::isManifestFile(info.fileName())) {
                return fail(QStringLiteral("%1 cannot be part of a release").arg(file));
            }
            const QString target = QDir(folder).filePath(info.fileName());
            QFile::remove(target);
            if (!QFile::copy(file, target)) {
                return fail(QStringLiteral("cannot copy %1 into %2").arg(file, folder));
            }
        }
        const Status signedRelease = release::signFolder(folder, version, key);
        if (!signedRelease) {
            return fail(signedRelease.error());
        }
        QTextStream(stdout) << "release " << version << " signed in " << folder << '\n';
        return 0;
    }
    return usage();
}
