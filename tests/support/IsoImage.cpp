/*
 * Helpers that turn images and folders into things a test can compare. extractImage unpacks a
 * whole image with xorriso into a folder and reports failure as text. folderTree reads any folder
 * back as a map from relative path to contents. writeRandomFile makes input files that are the
 * same again for the same seed.
 */
#include "support/IsoImage.h"

#include "support/WaitFor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

namespace tavolin::test {

QString extractImage(const QString &image, const QString &into, IsoNames names)
{
    QProcess xorriso;
    xorriso.setProcessChannelMode(QProcess::MergedChannels);
    // Names are written out as UTF-8 whatever the test's locale, so a name the image holds
    // wrongly shows up wrongly.
    QStringList arguments{QStringLiteral("-abort_on"), QStringLiteral("FAILURE"), QStringLiteral("-local_charset"),
        QStringLiteral("UTF-8"), QStringLiteral("-osirrox"), QStringLiteral("on")};
    // The norock read mode makes xorriso skip Rock Ridge, so the extracted names come from the
    // Joliet tree; for RockRidge nothing is added and xorriso reads its default tree.
    if (names == IsoNames::Joliet) {
        arguments << QStringLiteral("-read_fs") << QStringLiteral("norock");
    }
    arguments << QStringLiteral("-indev") << QStringLiteral("stdio:") + image << QStringLiteral("-extract")
              << QStringLiteral("/") << into;
    xorriso.start(QStringLiteral("xorriso"), arguments);
    // On timeout the process is killed and waited for, so it is reaped before returning; whatever
    // it printed so far goes into the error.
    if (!xorriso.waitForFinished(ProcessWaitMsecs)) {
        xorriso.kill();
        xorriso.waitForFinished();
        return QStringLiteral("xorriso did not end: ") + QString::fromUtf8(xorriso.readAll());
    }
    const QString output = QString::fromUtf8(xorriso.readAll());
    if (xorriso.exitStatus() != QProcess::NormalExit || xorriso.exitCode() != 0) {
        // An empty text means success, so a failure that printed nothing still returns a fixed
        // message.
        return output.isEmpty() ? QStringLiteral("xorriso failed") : output;
    }
    return {};
}

QMap<QString, QByteArray> folderTree(const QString &folder)
{
    QMap<QString, QByteArray> tree;
    const QDir root(folder);
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // Folders map to one marker and unreadable files to another, so a tree comparison also
        // catches a missing folder or a file that could not be opened.
        QByteArray contents = QByteArrayLiteral("<dir>");
        if (!info.isDir()) {
            QFile file(path);
            contents = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<unreadable>");
        }
        // QMap keeps keys sorted, so two trees compare equal whatever order QDirIterator visited
        // them in.
        tree.insert(root.relativeFilePath(path), contents);
    }
    return tree;
}

bool writeRandomFile(const QString &path, qint64 bytes, quint32 seed)
{
    // Parent folders are made first; a failure there shows up as the open below failing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    QRandomGenerator random(seed);
    QByteArray block(1 << 20, Qt::Uninitialized);
    // Each pass fills a whole 1 MiB block and writes only what is left, so 2.5 MiB takes three
    // passes (1, 1, 0.5 MiB), and files of different lengths from the same seed share their
    // leading bytes.
    for (qint64 left = bytes; left > 0;) {
        const qint64 n = std::min<qint64>(left, block.size());
        random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        if (file.write(block.constData(), n) != n) {
            return false;
        }
        left -= n;
    }
    return file.flush();
}

} // namespace tavolin::test
