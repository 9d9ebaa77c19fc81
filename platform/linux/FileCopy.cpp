#include "platform/FileCopy.h"

#include "platform/linux/Posix.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavolin {

namespace {

using posix::UniqueFd;

// The most one copy_file_range call is asked for; the kernel may move less.
constexpr size_t ChunkBytes = size_t(8) << 20;

bool writeAll(int fd, const char *data, size_t left)
{
    while (left > 0) {
        const ssize_t n = posix::retryOnEintr([&] {
            return ::write(fd, data, left);
        });
        if (n < 0) {
            return false;
        }
        data += n;
        left -= size_t(n);
    }
    return true;
}

// Copies from the descriptors' current offsets to the end of `from`.
bool readWriteCopy(int from, int to)
{
    char buffer[128 * 1024];
    for (;;) {
        const ssize_t n = posix::retryOnEintr([&] {
            return ::read(from, buffer, sizeof(buffer));
        });
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        if (!writeAll(to, buffer, size_t(n))) {
            return false;
        }
    }
}

bool copyData(int from, int to, off_t size)
{
    off_t copied = 0;
    for (;;) {
        const ssize_t n = posix::retryOnEintr([&] {
            return ::copy_file_range(from, nullptr, to, nullptr, ChunkBytes, 0);
        });
        if (n > 0) {
            copied += n;
            continue;
        }
        if (n == 0) {
            // Some file systems (/proc, /sys) answer 0 at once although the file has data.
            if (copied == 0 && size > 0) {
                return readWriteCopy(from, to);
            }
            return true;
        }
        // Across file systems on older kernels, or where the call or these files are not supported:
        // nothing was moved by the failing call, the offsets say where to go on from.
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
            return readWriteCopy(from, to);
        }
        return false;
    }
}

} // namespace

Status copyFile(const QString &source, const QString &target)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);

    // O_NONBLOCK only so that a pipe met here cannot hang the open; it is refused below.
    const UniqueFd in(posix::retryOnEintr([&] {
        return ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }));
    if (!in) {
        return Status::failure(posix::errnoText("cannot open", source));
    }
    struct stat st
    { };
    if (::fstat(in.get(), &st) != 0) {
        return Status::failure(posix::errnoText("cannot read the state of", source));
    }
    if (!S_ISREG(st.st_mode)) {
        return Status::failure(QStringLiteral("not a regular file: %1").arg(source));
    }

    // O_EXCL with O_CREAT fails on any existing name, a dangling link included.
    UniqueFd out(posix::retryOnEintr([&] {
        return ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }));
    if (!out) {
        return Status::failure(posix::errnoText("cannot create", target));
    }
    const auto fail = [&](const char *what) {
        const Status failed = Status::failure(posix::errnoText(what, target));
        out.reset();
        ::unlink(to.constData());
        return failed;
    };
    if (!copyData(in.get(), out.get(), st.st_size)) {
        return fail("cannot copy into");
    }
    if (::fchmod(out.get(), st.st_mode & 0777) != 0) {
        return fail("cannot set the mode of");
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out.get(), times) != 0) {
        return fail("cannot set the times of");
    }
    if (!out.close()) {
        return fail("cannot close");
    }
    return {};
}

} // namespace tavolin
