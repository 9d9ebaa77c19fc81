#include "platform/DurableWrite.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavolin {

namespace {

QString errnoText(const char *what, const QString &path)
{
    return QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

Status replaceFile(const QString &path, const QByteArray &bytes, bool ownerOnly, bool flush)
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());

    mode_t mode = ownerOnly ? 0600 : 0644;
    struct stat existing
    { };
    if (::stat(target.constData(), &existing) == 0) {
        mode = existing.st_mode & 07777;
        if (ownerOnly) {
            mode &= 0600;
        }
    }

    QByteArray temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return Status::failure(errnoText("cannot create a temporary file beside", path));
    }
    auto fail = [&](const char *what) {
        const Status s = Status::failure(errnoText(what, path));
        ::close(fd);
        ::unlink(temp.constData());
        return s;
    };
    if (::fchmod(fd, mode) != 0) {
        return fail("cannot set the mode of");
    }
    if (!writeAll(fd, bytes)) {
        return fail("cannot write");
    }
    if (flush && ::fsync(fd) != 0) {
        return fail("cannot flush");
    }
    if (::close(fd) != 0) {
        const Status s = Status::failure(errnoText("cannot close", path));
        ::unlink(temp.constData());
        return s;
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const Status s = Status::failure(errnoText("cannot replace", path));
        ::unlink(temp.constData());
        return s;
    }
    if (!flush) {
        return {};
    }
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

} // namespace

Status writeFileDurably(const QString &path, const QByteArray &bytes, bool ownerOnly)
{
    return replaceFile(path, bytes, ownerOnly, true);
}

Status replaceFileContents(const QString &path, const QByteArray &bytes, bool ownerOnly)
{
    return replaceFile(path, bytes, ownerOnly, false);
}

} // namespace tavolin
