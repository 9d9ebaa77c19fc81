#include "platform/FolderSwap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tavolin {

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

Status exchangeOrRename(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    int result = ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE);
    if (result != 0 && errno == ENOENT && QFileInfo::exists(from)) {
        // Nothing to exchange with: a rename that refuses to replace anything that appeared.
        result = ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    }
    if (result != 0) {
        return Status::failure(QStringLiteral("cannot put %1 in the place of %2: %3").arg(from, to, errnoText(errno)));
    }
    syncFolder(QFileInfo(to).absolutePath());
    return {};
}

} // namespace tavolin
