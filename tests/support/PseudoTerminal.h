#pragma once

#include <QByteArray>
#include <QString>

namespace tavolin::test {

// A coin acceptor on the far end of a pseudo-terminal pair. The kiosk opens `devicePath()`, a
// link to the pair's terminal end, so that a test can pull the device out and plug another one
// in under the same name; the test writes the acceptor's bytes into the other end.
class PseudoTerminal
{
public:
    explicit PseudoTerminal(QString devicePath);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    const QString &devicePath() const { return m_devicePath; }
    bool isPlugged() const { return m_master >= 0; }

    // A new pair behind the device name.
    bool plugIn();
    // As a USB adapter pulled out: the line hangs up and the device name is gone.
    void unplug();

    // Bytes waiting in the kiosk end's input queue; -1 when unknown.
    int queued() const;
    // Writes bytes as the acceptor would and waits until the kiosk's end holds them all (the
    // kernel moves them across on a worker of its own, late on a busy machine).
    bool send(const QByteArray &bytes);
    // Writes without waiting (the caller waits for what the kiosk does with them).
    bool write(const QByteArray &bytes) const;
    // Writes more than the pair can hold at once, letting the event loop (and the kiosk's
    // reader) run whenever the pair is full.
    bool writeAll(const QByteArray &bytes) const;

private:
    QString m_devicePath;
    int m_master = -1;
    // A second handle on the kiosk's end: it keeps the end open while the kiosk's port is closed
    // (as a real line keeps what arrives) and tells how many bytes wait there.
    int m_watcher = -1;
};

} // namespace tavolin::test
