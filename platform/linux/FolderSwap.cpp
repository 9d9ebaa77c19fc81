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
    } else if (result != 0 && errno == EINVAL) {
        // A file system without exchange: two renames through a third name. A crash between
        // them leaves `to` missing and both halves under the other names, nothing lost.
        const QByteArray aside = target + ".exchange";
        result = ::rename(target.constData(), aside.constData());
        if (result == 0) {
            result = ::rename(source.constData(), target.constData());
            if (result != 0 || ::rename(aside.constData(), source.constData()) != 0) {
                const int error = errno;
                if (result != 0) {
                    ::rename(aside.constData(), target.constData());
                }
                errno = error;
                result = -1;
            }
        }
    }
    if (result != 0) {
        return Status::failure(QStringLiteral("cannot put %1 in the place of %2: %3").arg(from, to, errnoText(errno)));
    }
    syncFolder(QFileInfo(to).absolutePath());
    return {};
}

} // namespace tavolin
