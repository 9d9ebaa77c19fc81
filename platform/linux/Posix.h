#pragma once

// The few helpers every system call site here needs: the text of an errno, a descriptor that
// closes itself, and the retry of a call that a signal interrupted.

#include <QString>

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace tavolin::posix {

// The system's text for an errno value (the current errno by default), thread-safe.
inline QString errnoText(int error = errno)
{
    char buffer[256];
    // The GNU strerror_r returns its text, which need not be in `buffer`.
    return QString::fromLocal8Bit(::strerror_r(error, buffer, sizeof(buffer)));
}

// "what subject: text of errno", as error results and log lines word it.
inline QString errnoText(const char *what, const QString &subject, int error = errno)
{
    return QStringLiteral("%1 %2: %3").arg(QLatin1String(what), subject, errnoText(error));
}

// Calls `call` again while it fails with EINTR. Not for close(): on Linux the descriptor is gone
// even when close() reports EINTR, and closing it again could close another thread's new one.
template<typename Call>
auto retryOnEintr(Call &&call)
{
    for (;;) {
        const auto result = call();
        if (!(result == static_cast<decltype(result)>(-1) && errno == EINTR)) {
            return result;
        }
    }
}

// Owns one file descriptor and closes it when it goes.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : m_fd(fd)
    { }
    UniqueFd(UniqueFd &&other) noexcept
        : m_fd(other.release())
    { }
    UniqueFd &operator=(UniqueFd &&other) noexcept
    {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    explicit operator bool() const { return valid(); }

    // Hands the descriptor over; this owner holds none afterwards.
    int release() { return std::exchange(m_fd, -1); }

    // Closes the descriptor held, if any, and takes `fd`.
    void reset(int fd = -1)
    {
        if (m_fd >= 0 && m_fd != fd) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

    // Closes now and says whether the close succeeded (a failed close can mean lost data). An
    // interrupted close has still closed the descriptor, and nothing was lost that fsync kept.
    bool close()
    {
        const int fd = release();
        return fd < 0 || ::close(fd) == 0 || errno == EINTR;
    }

private:
    int m_fd = -1;
};

} // namespace tavolin::posix
