/*
 * Imitates a serial device with a pseudo-terminal pair. The test holds the master end, and the
 * kiosk opens a link to the terminal end. A second handle on that end counts the bytes queued
 * there. plugIn() and unplug() replace the pair under the same link name. send() writes and waits
 * until the bytes arrive, while writeAll() pushes data larger than the pair's buffer in steps.
 */
#include "support/PseudoTerminal.h"

#include "support/WaitFor.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tavolin::test {

PseudoTerminal::PseudoTerminal(QString devicePath)
    : m_devicePath(std::move(devicePath))
{ }

PseudoTerminal::~PseudoTerminal()
{
    unplug();
}

bool PseudoTerminal::plugIn()
{
    // Any earlier pair and its link go first, since QFile::link fails when the name already
    // exists.
    unplug();
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        unplug();
        return false;
    }
    const QString terminalEnd = QString::fromLocal8Bit(::ptsname(m_master));
    // Opened non-blocking so this open cannot hang the test.
    m_watcher = ::open(terminalEnd.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    return m_watcher >= 0 && QFile::link(terminalEnd, m_devicePath);
}

void PseudoTerminal::unplug()
{
    QFile::remove(m_devicePath);
    if (m_watcher >= 0) {
        ::close(m_watcher);
        m_watcher = -1;
    }
    // Closing the master hangs up the terminal end for whoever still has it open.
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}

int PseudoTerminal::queued() const
{
    int n = 0;
    return m_watcher >= 0 && ::ioctl(m_watcher, FIONREAD, &n) == 0 ? n : -1;
}

bool PseudoTerminal::write(const QByteArray &bytes) const
{
    // A partial write counts as failure.
    return m_master >= 0 && ::write(m_master, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

bool PseudoTerminal::send(const QByteArray &bytes)
{
    const int before = queued();
    if (!write(bytes)) {
        return false;
    }
    // Waits without running the event loop, so the kiosk cannot read them meanwhile: the test
    // decides when the kiosk reads.
    const QDeadlineTimer deadline(ProcessWaitMsecs);
    // The count is relative to what was already queued: with 3 bytes waiting and 5 sent, the wait
    // ends at 8. It gives up after ProcessWaitMsecs.
    while (queued() < before + bytes.size()) {
        if (deadline.hasExpired()) {
            return false;
        }
        ::usleep(200);
    }
    return true;
}

bool PseudoTerminal::writeAll(const QByteArray &bytes) const
{
    if (m_master < 0) {
        return false;
    }
    // The flags are saved so they can be restored after the loop, leaving write() and send()
    // blocking as before.
    const int flags = ::fcntl(m_master, F_GETFL);
    ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK);
    qsizetype done = 0;
    // done is captured by reference, so each retry of the predicate resumes after the bytes
    // already written. A write that returns -1 on a full buffer makes the predicate false, and
    // waitUntil tries again later.
    const bool written = waitUntil(
        [&]() {
            while (done < bytes.size()) {
                const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
                if (n <= 0) {
                    return false; // full: let the reader run
                }
                done += n;
            }
            return true;
        },
        ProcessWaitMsecs)
                             .done;
    ::fcntl(m_master, F_SETFL, flags);
    return written;
}

} // namespace tavolin::test
