/*
 * Runs TermiosSerialPort against a pseudo-terminal. PtyPair owns the master side, the test writes
 * messages into it, and the port opens the slave path. The tests read the line settings back
 * through a second descriptor. They also check reads that return at once in fixed-size pieces,
 * readyRead after data arrives, bytes that waited while the port was closed, and a single error
 * when the master end vanishes. Paths that are not terminals must fail to open without emitting
 * errorOccurred.
 */
#include "platform/linux/TermiosSerialPort.h"
#include "support/WaitFor.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

using namespace tavolin;

namespace {

// The master side of a pseudo-terminal: the test writes the acceptor's messages into it and
// the port opens the slave path.
class PtyPair
{
public:
    // posix_openpt, grantpt and unlockpt must succeed in that order before the slave can be
    // opened. Only then is the slave path taken, so any failure leaves it empty and isValid false.
    PtyPair()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0) {
            m_slave = QString::fromLocal8Bit(::ptsname(m_master));
        }
    }
    ~PtyPair() { closeMaster(); }

    // Valid only with a master descriptor and a known slave path.
    bool isValid() const { return m_master >= 0 && !m_slave.isEmpty(); }
    QString slavePath() const { return m_slave; }
    bool write(const QByteArray &bytes) const
    {
        // Compares the count written with the size, so a failed write (-1) or a short one returns
        // false.
        return ::write(m_master, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    }
    // Safe to call twice. Closing the master hangs up the slave side, which the vanished-device
    // test relies on.
    void closeMaster()
    {
        if (m_master >= 0) {
            ::close(m_master);
            m_master = -1;
        }
    }

private:
    int m_master = -1;
    QString m_slave;
};

} // namespace

class TestSerialPort : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void configuresTheLine()
    {
        PtyPair pty;
        QVERIFY(pty.isValid());
        TermiosSerialPort port;
        // A pty has no modem lines: switching DTR and RTS off is not supported, and not an error.
        QVERIFY(port.open(pty.slavePath()).ok());
        QVERIFY(port.isOpen());
        QCOMPARE(port.device(), pty.slavePath());

        // The line settings belong to the terminal, not to the descriptor, so a separate read-only
        // descriptor sees what the port applied.
        const int fd = ::open(QFile::encodeName(pty.slavePath()).constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        termios tio{};
        QCOMPARE(::tcgetattr(fd, &tio), 0);
        ::close(fd);
        // 19200 baud both ways, with 8 data bits, no parity, one stop bit and no hardware flow
        // control.
        QCOMPARE(::cfgetispeed(&tio), speed_t(B19200));
        QCOMPARE(::cfgetospeed(&tio), speed_t(B19200));
        QCOMPARE(tio.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), tcflag_t(CS8));
        // Raw mode: no software flow control, no CR-to-NL translation, no stripping of the high
        // bit, no line editing, echo or signal characters, and no output processing.
        QCOMPARE(tio.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), tcflag_t(0));
        QCOMPARE(tio.c_lflag & (ICANON | ECHO | ISIG), tcflag_t(0));
        QCOMPARE(tio.c_oflag & OPOST, tcflag_t(0));
        // VMIN of 1: a read on the line is satisfied by a single byte.
        QCOMPARE(tio.c_cc[VMIN], cc_t(1));
    }

    void readsQueuedMessagesSixAtATime()
    {
        PtyPair pty;
        QVERIFY(pty.isValid());
        TermiosSerialPort port;
        QVERIFY(port.open(pty.slavePath()).ok());
        QCOMPARE(port.read(6), QByteArray()); // nothing yet, and no waiting for it

        // Two 6-byte messages, five characters plus a carriage return each, 12 bytes in all.
        QVERIFY(pty.write("A0101\rA0099\r"));
        WAIT_COMPARE(port.bytesAvailable(), 12);
        // Each read of 6 returns exactly one message, and a third read returns empty without
        // closing the port.
        QCOMPARE(port.read(6), QByteArray("A0101\r"));
        QCOMPARE(port.read(6), QByteArray("A0099\r"));
        QCOMPARE(port.read(6), QByteArray());
        QVERIFY(port.isOpen());
    }

    void announcesArrivalsAndKeepsWhatWaitedBeforeOpening()
    {
        PtyPair pty;
        QVERIFY(pty.isValid());
        // The line stays configured, and open at the far end, while the program restarts.
        const int holder = ::open(QFile::encodeName(pty.slavePath()).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(holder >= 0);
        TermiosSerialPort port;
        QVERIFY(port.open(pty.slavePath()).ok());
        // After close, only the holder keeps the slave open, and the bytes below arrive then.
        port.close();
        // A coin inserted while nobody had the port open is still there when it is opened again.
        QVERIFY(pty.write("A0120\r"));
        // The spy is attached before reopening, so a readyRead emitted during open is counted too.
        QSignalSpy arrivals(&port, &SerialPort::readyRead);
        QVERIFY(port.open(pty.slavePath()).ok());
        WAIT_COMPARE(port.bytesAvailable(), 6);
        ::close(holder);
        WAIT_VERIFY(arrivals.count() > 0);
        QCOMPARE(port.read(64), QByteArray("A0120\r"));

        // Later bytes are announced as they arrive, without anyone polling.
        arrivals.clear();
        QVERIFY(pty.write("A0101\r"));
        WAIT_VERIFY(arrivals.count() > 0);
        QCOMPARE(port.read(64), QByteArray("A0101\r"));
    }

    void vanishedDeviceRaisesTheErrorOnceAndReopens()
    {
        // Held by pointer so the master can be closed while the port is still open on the slave.
        auto pty = std::make_unique<PtyPair>();
        QVERIFY(pty->isValid());
        TermiosSerialPort port;
        QSignalSpy errors(&port, &SerialPort::errorOccurred);
        QVERIFY(port.open(pty->slavePath()).ok());

        pty->closeMaster();
        // A read is made on every try, and exactly one error must be counted once the hangup is
        // noticed.
        WAIT_VERIFY((port.read(6), errors.count() == 1));
        QVERIFY(!port.isOpen());
        QCOMPARE(port.read(6), QByteArray());
        // Events are processed before the count is checked again, to catch any error signal that
        // is only queued.
        QCoreApplication::processEvents();
        QCOMPARE(errors.count(), 1);

        PtyPair fresh;
        QVERIFY(fresh.isValid());
        // The same port object opens again, on a fresh pty, and reads normally.
        QVERIFY(port.open(fresh.slavePath()).ok());
        QVERIFY(fresh.write("B0150\r"));
        WAIT_COMPARE(port.bytesAvailable(), 6);
        QCOMPARE(port.read(6), QByteArray("B0150\r"));
    }

    void refusesWhatIsNotASerialLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("create");
        // A missing path and a regular file must both fail to open.
        QTest::newRow("missing device") << QStringLiteral("ttyMissing") << false;
        QTest::newRow("regular file") << QStringLiteral("plain-file") << true;
    }

    void refusesWhatIsNotASerialLine()
    {
        QFETCH(QString, name);
        QFETCH(bool, create);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (create) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        TermiosSerialPort port;
        QSignalSpy errors(&port, &SerialPort::errorOccurred);
        QVERIFY(!port.open(path).ok());
        QVERIFY(!port.isOpen());
        QCOMPARE(port.read(6), QByteArray());
        QCoreApplication::processEvents();
        // The failure comes back only through open's status; errorOccurred stays silent.
        QCOMPARE(errors.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serial_port.moc"
