/*
 * Tests the mail side: the mail:: helpers for addresses, server values, header text and bodies;
 * parsing and lookup of mail exchangers; and CurlMailer sending to a local SmtpServer that records
 * every message it accepts. Sending is asynchronous: send() takes a context object and a callback,
 * and sendAndWait runs the event loop until the callback fills an optional or time runs out. A
 * message handler installed once in initTestCase copies every log line into g_log under
 * g_logMutex, with debug output of the "tavolin.mail" category switched on, so tests can check
 * what the dialogue logged. init() empties g_log before each test, and each SmtpServer gets its
 * own folder under m_dir.
 */
#include "platform/MailFormat.h"
#include "platform/linux/CurlMailer.h"
#include "platform/linux/MailExchangers.h"
#include "support/SmtpServer.h"
#include "support/TestFolder.h"
#include "support/WaitFor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace tavolin;
using tavolin::test::SmtpServer;

namespace {

// Everything the mailer logs while a test runs, with its protocol detail switched on.
QMutex g_logMutex;
// Read and written only while holding g_logMutex, since Qt may call the message handler from any
// thread.
QStringList g_log;
// The handler that was in place before collectLog; forwarded messages go to it.
QtMessageHandler g_previousHandler = nullptr;

// Stores every message. Non-debug messages are passed on to the previous handler; debug ones only
// when TAVOLIN_TEST_MAIL_LOG is set. Nothing is forwarded when there is no previous handler.
void collectLog(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        QMutexLocker lock(&g_logMutex);
        g_log.append(text);
    }
    // TAVOLIN_TEST_MAIL_LOG=1 shows the protocol dialogue too, when a test needs looking into.
    if ((type != QtDebugMsg || qEnvironmentVariableIsSet("TAVOLIN_TEST_MAIL_LOG")) && g_previousHandler) {
        g_previousHandler(type, context, text);
    }
}

// Logging filter that switches on debug output for the "tavolin.mail" category only and leaves
// every other category untouched.
void mailDebugOn(QLoggingCategory *category)
{
    if (qstrcmp(category->categoryName(), "tavolin.mail") == 0) {
        category->setEnabled(QtDebugMsg, true);
    }
}

// Seeded with the size, so equal sizes give equal bytes. bounded(256) draws each byte separately
// from the full range 0 to 255.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size);
    for (char &b : bytes) {
        b = char(generator.bounded(256));
    }
    return bytes;
}

// Returns an empty optional if no outcome arrives within timeoutMsecs. The context lives only for
// this call; callbacksNeedTheirContext shows a callback whose context is gone is not run, so a
// late outcome cannot write to the destroyed optional.
std::optional<MailOutcome> sendAndWait(Mailer &mailer, const MailMessage &message, int timeoutMsecs = 20000)
{
    std::optional<MailOutcome> outcome;
    QObject context;
    mailer.send(message, &context, [&](const MailOutcome &o) {
        outcome = o;
    });
    (void)test::waitUntil(
        [&]() {
            return outcome.has_value();
        },
        timeoutMsecs);
    return outcome;
}

// Short connect and reply timeouts keep the failing tests quick. The HELO name is fixed for every
// test mailer.
CurlMailerSettings quickSettings()
{
    CurlMailerSettings settings;
    settings.connectTimeoutMsecs = 5000;
    settings.responseTimeoutMsecs = 10000;
    settings.heloName = QStringLiteral("terminal.tavolin.test");
    return settings;
}

// A minimal valid message sent through the given server, for tests to alter one field at a time.
MailMessage messageTo(const SmtpServer &server, const QString &to)
{
    MailMessage message;
    message.account.server = server.address();
    message.from = QStringLiteral("kiosk@tavolin.test");
    message.to = to;
    message.subject = QStringLiteral("Hola");
    message.body = QStringLiteral("Bon dia");
    return message;
}

// Every line of a message on the wire ends in CR LF.
bool onlyCrLf(const QByteArray &raw)
{
    // Checks both directions: an LF must follow a CR and a CR must be followed by an LF. A lone CR
    // or lone LF anywhere fails, including at the first or last byte.
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw.at(i) == '\n' && (i == 0 || raw.at(i - 1) != '\r')) {
            return false;
        }
        if (raw.at(i) == '\r' && (i + 1 == raw.size() || raw.at(i + 1) != '\n')) {
            return false;
        }
    }
    return true;
}

} // namespace

// The handler and filter installed in initTestCase stay for the whole run; m_dir holds one folder
// per SmtpServer.
class TestMailer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // The previous handler is saved so collectLog can forward to it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        g_previousHandler = qInstallMessageHandler(collectLog);
        QLoggingCategory::installFilter(mailDebugOn);
    }

    // Emptying the log before each test means log checks see only that test's dialogue.
    void init()
    {
        QMutexLocker lock(&g_logMutex);
        g_log.clear();
    }

    // Rejected rows cover CR or LF, blanks, angle brackets, leading or doubled dots, a label
    // starting with a hyphen, an empty label, non-ASCII text and a local part longer than 64
    // characters.
    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << QStringLiteral("ana@example.com") << true;
        QTest::newRow("dots and plus") << QStringLiteral("ana.m+kiosk@mail.example.com") << true;
        QTest::newRow("one label") << QStringLiteral("root@localhost") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("no at") << QStringLiteral("ana.example.com") << false;
        QTest::newRow("two ats") << QStringLiteral("ana@b@example.com") << false;
        QTest::newRow("blank") << QStringLiteral("ana maria@example.com") << false;
        QTest::newRow("angle bracket") << QStringLiteral("ana@example.com>") << false;
        QTest::newRow("command after CR LF") << QStringLiteral("a@b.com\r\nRCPT TO:<x@evil.com>") << false;
        QTest::newRow("bare LF") << QStringLiteral("a@b.com\nDATA") << false;
        QTest::newRow("leading dot") << QStringLiteral(".ana@example.com") << false;
        QTest::newRow("double dot") << QStringLiteral("ana..m@example.com") << false;
        QTest::newRow("hyphen label") << QStringLiteral("ana@-example.com") << false;
        QTest::newRow("empty label") << QStringLiteral("ana@example..com") << false;
        QTest::newRow("non-ASCII") << QStringLiteral("anaña@example.com") << false;
        // Sixty-five 'a' characters: one past the longest local part the valid rows allow.
        QTest::newRow("local part of 65") << QString(65, QLatin1Char('a')) + QStringLiteral("@x.com") << false;
    }

    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QCOMPARE(mail::isValidAddress(address), valid);
    }

    void serverAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port"); // 0: refused
        QTest::addColumn<bool>("implicitTls");
        // Without a port the default is 25. Port 465, given either as a number or through the
        // smtps scheme, sets implicit TLS. An IPv6 address needs brackets to carry a port.
        QTest::newRow("host") << QStringLiteral("mail.example.com") << QStringLiteral("mail.example.com") << 25
                              << false;
        QTest::newRow("host and port") << QStringLiteral(" smtp.example.com:587 ") << QStringLiteral("smtp.example.com")
                                       << 587 << false;
        QTest::newRow("port 465") << QStringLiteral("smtp.example.com:465") << QStringLiteral("smtp.example.com") << 465
                                  << true;
        QTest::newRow("smtps scheme") << QStringLiteral("smtps://smtp.example.com")
                                      << QStringLiteral("smtp.example.com") << 465 << true;
        QTest::newRow("smtp scheme") << QStringLiteral("smtp://127.0.0.1:2525/") << QStringLiteral("127.0.0.1") << 2525
                                     << false;
        QTest::newRow("IPv6") << QStringLiteral("[::1]:2525") << QStringLiteral("::1") << 2525 << false;
        QTest::newRow("IPv6 without brackets") << QStringLiteral("::1") << QString() << 0 << false;
        QTest::newRow("port out of range") << QStringLiteral("a.com:70000") << QString() << 0 << false;
        QTest::newRow("port not a number") << QStringLiteral("a.com:smtp") << QString() << 0 << false;
        QTest::newRow("path") << QStringLiteral("a.com/x?y") << QString() << 0 << false;
        QTest::newRow("user part") << QStringLiteral("me@a.com") << QString() << 0 << false;
        QTest::newRow("blank inside") << QStringLiteral("a .com") << QString() << 0 << false;
    }

    void serverAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, implicitTls);
        const auto parsed = mail::parseServerAddress(text);
        // A value parses exactly when the row gives a non-zero port.
        QCOMPARE(parsed.has_value(), port != 0);
        if (parsed) {
            QCOMPARE(parsed->host, host);
            QCOMPARE(parsed->port, port);
            QCOMPARE(parsed->implicitTls, implicitTls);
        }
    }

    void headerTexts()
    {
        QVERIFY(mail::isHeaderSafe(QStringLiteral("Ana - Hola, ¿qué tal? 😀")));
        // CR, LF, tab, a control character and the Unicode line separator are all unsafe in a
        // header.
        for (const char *unsafe : {"a\rb", "a\nb", "a\tb", "a\x01"}) {
            QVERIFY2(!mail::isHeaderSafe(QString::fromLatin1(unsafe)), unsafe);
        }
        QVERIFY(!mail::isHeaderSafe(QStringLiteral("a\u2028b")));
        QCOMPARE(mail::encodeHeaderText(QStringLiteral("Ana - Hola")), QByteArray("Ana - Hola"));
        // Encoded words stay within 75 characters and never split a character.
        const QByteArray encoded = mail::encodeHeaderText(QString(40, QChar(0x00f1)) + QStringLiteral("😀😀😀"));
        for (const QByteArray &word : encoded.split('\n')) {
            QVERIFY2(word.trimmed().size() <= 75, word.constData());
            // Strips a 10-character prefix and 2-character suffix around each word's base64
            // payload. A payload that ends inside a multi-byte character would not survive the
            // UTF-8 round trip unchanged.
            const QByteArray payload = word.trimmed().mid(10).chopped(2);
            QVERIFY2(QString::fromUtf8(QByteArray::fromBase64(payload)).toUtf8() == QByteArray::fromBase64(payload),
                word.constData());
        }
        // A lone LF and a lone CR each become CR LF, and an existing CR LF stays a single line
        // break.
        QCOMPARE(mail::bodyWithCrLf(QStringLiteral("a\nb\rc\r\nd")), QByteArray("a\r\nb\r\nc\r\nd"));
    }

    void mxAnswers()
    {
        // Encodes a host as labels, each preceded by its length in one byte, closed by a zero
        // byte. Empty labels are skipped, so "." encodes as the zero byte alone.
        const auto name = [](const QByteArray &host) {
            QByteArray encoded;
            for (const QByteArray &label : host.split('.')) {
                if (!label.isEmpty()) {
                    encoded.append(char(label.size())).append(label);
                }
            }
            return encoded.append('\0');
        };
        // Builds an answer carrying the record count, followed by one record per pair. Each
        // record's data is the preference as two bytes, high byte first, followed by the encoded
        // host.
        const auto answer = [&](const QList<QPair<int, QByteArray>> &records) {
            QByteArray bytes = QByteArray::fromHex("123481800001") + char(0) + char(records.size()) +
                QByteArray::fromHex("00000000") + name("example.test") + QByteArray::fromHex("000f0001");
            for (const auto &[preference, host] : records) {
                const QByteArray rdata = QByteArray(1, char(preference >> 8)) + char(preference & 0xff) + name(host);
                bytes += QByteArray::fromHex("c00c000f000100000e10") + char(0) + char(rdata.size()) + rdata;
            }
            return bytes;
        };
        // Most preferred first; equal preferences keep the server's order.
        QCOMPARE(parseMxAnswer(answer({{20, "mx2.example.test"}, {10, "mx1.example.test"}, {10, "mx0.example.test"}})),
            (QStringList{QStringLiteral("mx1.example.test"), QStringLiteral("mx0.example.test"),
                QStringLiteral("mx2.example.test")}));
        // A single record of preference 0 naming "." yields no exchangers and sets nullMx.
        bool nullMx = false;
        QVERIFY(parseMxAnswer(answer({{0, "."}}), &nullMx).isEmpty());
        QVERIFY(nullMx);
        // Input that does not parse as an answer yields an empty list.
        QVERIFY(parseMxAnswer(QByteArray("garbage")).isEmpty());
    }

    // The resolver against a name server on loopback that knows three domains.
    void mxLookup()
    {
        QProcess dns;
        dns.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The script prints "READY " and its port on one line once it listens.
        dns.start(QStringLiteral("/usr/bin/python3"),
            {test::sourceDir() + QStringLiteral("/tests/support/dns_server.py"), QStringLiteral("--mx"),
                QStringLiteral("example.test=20:mx2.example.test,10:mx1.example.test"), QStringLiteral("--mx"),
                QStringLiteral("refuses.test=0:."), QStringLiteral("--empty"), QStringLiteral("plain.test")});
        QByteArray ready;
        // Collects output until a newline arrives, or stops waiting if the process has ended.
        WAIT_VERIFY((ready += dns.readAllStandardOutput()).contains('\n') || dns.state() == QProcess::NotRunning);
        QVERIFY2(ready.startsWith("READY "), ready.constData());
        // The port after "READY " joins the loopback address to form the name server to ask.
        const QString server = QStringLiteral("127.0.0.1:") + QString::fromLatin1(ready.mid(6).trimmed());

        // Preference 10 comes before 20, whatever order the records were given in.
        QCOMPARE(lookupMailExchangers(QStringLiteral("example.test"), server),
            (QStringList{QStringLiteral("mx1.example.test"), QStringLiteral("mx2.example.test")}));
        // No MX records: the domain takes its own mail.
        QCOMPARE(lookupMailExchangers(QStringLiteral("plain.test"), server), QStringList{QStringLiteral("plain.test")});
        // A null MX, and a domain that does not exist: nowhere to deliver.
        QCOMPARE(lookupMailExchangers(QStringLiteral("refuses.test"), server), QStringList());
        QCOMPARE(lookupMailExchangers(QStringLiteral("missing.test"), server), QStringList());

        // Stopped by the PID this test started.
        dns.terminate();
        // Waits for the process to end, up to the shared limit.
        QVERIFY(dns.waitForFinished(test::ProcessWaitMsecs));
    }

    void deliversWhatAMailProgramReads()
    {
        SmtpServer server(m_dir.path() + QStringLiteral("/plain"));
        QVERIFY2(server.start(), qPrintable(server.error()));
        // The text attachment holds a lone "." line and a line starting with a dot, which must
        // reach the server intact.
        const QByteArray binary = randomBytes(300'000);
        const QByteArray text = "line one\nline two\r\n.\r\n.hidden dot line\n";
        {
            QFile f(m_dir.filePath(QStringLiteral("data.bin")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(binary);
        }
        // A name with a blank and non-ASCII letters, expected back unchanged as the attachment's
        // name.
        const QString accented = m_dir.filePath(QStringLiteral("carta ñandú.txt"));
        {
            QFile f(accented);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        CurlMailer mailer(quickSettings());
        MailMessage message = messageTo(server, QStringLiteral("ana@example.com"));
        message.subject = QStringLiteral("Ana - ¡Hola, señor Müller! Ελληνικά 😀 and a long tail to fold over lines");
        // Mixes LF, CR and CR LF endings and a "." line. The received text shows every ending
        // turned into CR LF.
        message.body = QStringLiteral("Primera línea\nSegunda línea\rTercera\r\n.\n€ al final");
        message.attachments = QStringList{m_dir.filePath(QStringLiteral("data.bin")), accented};
        const auto outcome = sendAndWait(mailer, message);
        QVERIFY(outcome);
        QVERIFY2(outcome->accepted(), qPrintable(outcome->detail));
        // replyCode is a long, hence 250L.
        QCOMPARE(outcome->replyCode, 250L);

        const auto received = server.messages();
        QCOMPARE(received.size(), 1);
        const auto &mail = received.first();
        QCOMPARE(mail.from, QStringLiteral("kiosk@tavolin.test"));
        QCOMPARE(mail.to, QStringList{QStringLiteral("ana@example.com")});
        QCOMPARE(mail.subject, message.subject);
        QCOMPARE(mail.text, QStringLiteral("Primera línea\r\nSegunda línea\r\nTercera\r\n.\r\n€ al final"));
        QCOMPARE(mail.attachments.size(), 2);
        QCOMPARE(mail.attachments.at(0).first, QStringLiteral("data.bin"));
        QVERIFY(mail.attachments.at(0).second == binary);
        QCOMPARE(mail.attachments.at(1).first, QStringLiteral("carta ñandú.txt"));
        QVERIFY(mail.attachments.at(1).second == text);
        QVERIFY2(onlyCrLf(mail.raw), "a line of the message does not end in CR LF");
        // The mailer adds a Date header and a Message-ID that ends with "@tavolin.test>".
        QVERIFY(!mail.meta.value(QStringLiteral("header date")).toString().isEmpty());
        QVERIFY(
            mail.meta.value(QStringLiteral("header message-id")).toString().endsWith(QStringLiteral("@tavolin.test>")));
        QVERIFY(!mail.tls); // none offered
    }

    void refusesWhatCouldBecomeACommand_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        // Each row alters one field with a value that must stop the message before anything is
        // sent.
        QTest::newRow("recipient") << QStringLiteral("to") << QStringLiteral("a@b.com>\r\nRCPT TO:<evil@example.com");
        QTest::newRow("sender") << QStringLiteral("from") << QStringLiteral("a@b.com\r\nRSET");
        QTest::newRow("no sender") << QStringLiteral("from") << QString();
        QTest::newRow("subject") << QStringLiteral("subject") << QStringLiteral("Hola\r\nBcc: evil@example.com");
        QTest::newRow("missing attachment") << QStringLiteral("attachment") << QStringLiteral("/nonexistent/file");
        QTest::newRow("folder attachment") << QStringLiteral("attachment") << QStringLiteral("/");
        QTest::newRow("server with a path") << QStringLiteral("server") << QStringLiteral("127.0.0.1:25/x");
    }

    void refusesWhatCouldBecomeACommand()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        // A folder per data tag keeps each row's server records apart.
        SmtpServer server(m_dir.path() + QStringLiteral("/invalid-") + QLatin1String(QTest::currentDataTag()));
        QVERIFY2(server.start(), qPrintable(server.error()));
        CurlMailer mailer(quickSettings());
        MailMessage message = messageTo(server, QStringLiteral("ana@example.com"));
        if (field == QLatin1String("to")) {
            message.to = value;
        } else if (field == QLatin1String("from")) {
            message.from = value;
        } else if (field == QLatin1String("subject")) {
            message.subject = value;
        } else if (field == QLatin1String("server")) {
            message.account.server = value;
        } else {
            message.attachments = QStringList{value};
        }
        const auto outcome = sendAndWait(mailer, message);
        QVERIFY(outcome);
        // Every row is reported as Invalid, and the server has recorded nothing.
        QCOMPARE(outcome->kind, MailOutcome::Kind::Invalid);
        QCOMPARE(server.count(), 0);
    }

    void reportsARefusedRecipient()
    {
        // The server refuses this one recipient with a 550 reply.
        SmtpServer server(m_dir.path() + QStringLiteral("/refuse"), {.refuse = {QStringLiteral("gone@example.com")}});
        QVERIFY2(server.start(), qPrintable(server.error()));
        CurlMailer mailer(quickSettings());
        const auto refused = sendAndWait(mailer, messageTo(server, QStringLiteral("gone@example.com")));
        QVERIFY(refused);
        QCOMPARE(refused->kind, MailOutcome::Kind::Refused);
        QCOMPARE(refused->replyCode, 550L);
        // The next message is not held up by the refused one.
        const auto accepted = sendAndWait(mailer, messageTo(server, QStringLiteral("here@example.com")));
        QVERIFY(accepted && accepted->accepted());
        QCOMPARE(server.count(), 1);
    }

    void noServerListening()
    {
        // A port that was served a moment ago: nothing answers there now.
        QString address;
        {
            SmtpServer gone(m_dir.path() + QStringLiteral("/gone"));
            QVERIFY2(gone.start(), qPrintable(gone.error()));
            // The address is taken before the server is destroyed at the end of this block.
            address = gone.address();
        }
        CurlMailer mailer(quickSettings());
        MailMessage message;
        message.account.server = address;
        message.from = QStringLiteral("kiosk@tavolin.test");
        message.to = QStringLiteral("ana@example.com");
        // The message has no subject or body; reaching no server is reported as Unreachable.
        const auto outcome = sendAndWait(mailer, message);
        QVERIFY(outcome);
        QCOMPARE(outcome->kind, MailOutcome::Kind::Unreachable);
    }

    void silentServerTimesOut()
    {
        // The server delays its replies for this recipient by 30 seconds. With a one-second reply
        // timeout, the outcome must be Unreachable well inside the 15-second bound.
        SmtpServer server(
            m_dir.path() + QStringLiteral("/silent"), {.delay = {{QStringLiteral("slow@example.com"), 30.0}}});
        QVERIFY2(server.start(), qPrintable(server.error()));
        CurlMailerSettings settings = quickSettings();
        settings.responseTimeoutMsecs = 1000;
        CurlMailer mailer(settings);
        QElapsedTimer elapsed;
        elapsed.start();
        const auto outcome = sendAndWait(mailer, messageTo(server, QStringLiteral("slow@example.com")));
        QVERIFY(outcome);
        QCOMPARE(outcome->kind, MailOutcome::Kind::Unreachable);
        QVERIFY2(elapsed.elapsed() < 15000, qPrintable(QString::number(elapsed.elapsed())));
    }

    void startTlsWithAPrivateAuthority()
    {
        const QString certificates = m_dir.path() + QStringLiteral("/ca");
        QString error;
        QVERIFY2(test::makeTestCertificates(certificates, &error), qPrintable(error));
        // The server offers STARTTLS with a certificate from the private CA and requires this user
        // and password.
        SmtpServer server(m_dir.path() + QStringLiteral("/tls"),
            {.certificate = certificates + QStringLiteral("/server.pem"),
                .key = certificates + QStringLiteral("/server.key"),
                .user = QStringLiteral("operator"),
                .password = QStringLiteral("s3cret-Pässword")});
        QVERIFY2(server.start(), qPrintable(server.error()));

        MailMessage message = messageTo(server, QStringLiteral("ana@example.com"));
        // Connects by the name localhost on the server's port.
        message.account.server = QStringLiteral("localhost:%1").arg(server.port());
        message.account.user = QStringLiteral("operator");
        message.account.password = QStringLiteral("s3cret-Pässword");

        // Without the private authority the certificate does not verify: nothing is sent, and
        // the password never goes out in the clear instead.
        {
            // A mailer without caFile: the outcome is Unreachable and the server records nothing.
            CurlMailer untrusting(quickSettings());
            const auto outcome = sendAndWait(untrusting, message);
            QVERIFY(outcome);
            QCOMPARE(outcome->kind, MailOutcome::Kind::Unreachable);
            QCOMPARE(server.count(), 0);
        }
        CurlMailerSettings settings = quickSettings();
        // Trusting the private CA lets the same message through over TLS, logged in as operator.
        settings.caFile = certificates + QStringLiteral("/ca.pem");
        CurlMailer mailer(settings);
        const auto outcome = sendAndWait(mailer, message);
        QVERIFY(outcome);
        QVERIFY2(outcome->accepted(), qPrintable(outcome->detail));
        const auto received = server.messages();
        QCOMPARE(received.size(), 1);
        QVERIFY(received.first().tls);
        QCOMPARE(received.first().login, QStringLiteral("operator"));

        // The dialogue was logged, the secret was not, in any of its encodings.
        QString log;
        {
            QMutexLocker lock(&g_logMutex);
            log = g_log.join(QLatin1Char('\n'));
        }
        QVERIFY2(log.contains(QStringLiteral("STARTTLS")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("AUTH ")), qPrintable(log));
        const QByteArray password = message.account.password.toUtf8();
        // The NUL, user, NUL, password form that AUTH PLAIN sends. The loop checks the raw
        // password, its base64, the whole form in base64 and a 12-character start of it.
        const QByteArray plain = QByteArray("\0operator\0", 10) + password;
        for (const QByteArray &secret : {password, password.toBase64(), plain.toBase64(), plain.toBase64().left(12)}) {
            QVERIFY2(!log.contains(QString::fromLatin1(secret)), secret.constData());
        }
        // A wrong password is a refusal, not a silent success.
        message.account.password = QStringLiteral("wrong");
        const auto denied = sendAndWait(mailer, message);
        QVERIFY(denied);
        QCOMPARE(denied->kind, MailOutcome::Kind::Refused);
        // The refused message adds nothing, so the count stays at one.
        QCOMPARE(server.count(), 1);
    }

    void deliversDirectlyWithoutAServer()
    {
        SmtpServer server(m_dir.path() + QStringLiteral("/direct"));
        QVERIFY2(server.start(), qPrintable(server.error()));
        MailMessage message = messageTo(server, QStringLiteral("ana@example.test"));
        // An empty account leaves no server to send through, so the mailer must use a relay or the
        // exchangers.
        message.account = {};

        // Through the relay of the platform file.
        CurlMailerSettings relayed = quickSettings();
        relayed.relay = server.address();
        // Returns a placeholder name the test does not expect to be used while a relay is set.
        relayed.lookupExchangers = [](const QString &) {
            return QStringList{QStringLiteral("must.not.be.asked")};
        };
        {
            CurlMailer mailer(relayed);
            const auto outcome = sendAndWait(mailer, message);
            QVERIFY(outcome && outcome->accepted());
        }
        // To the domain's exchangers in order of preference, past one that does not answer.
        QStringList asked;
        CurlMailerSettings direct = quickSettings();
        // Exchangers are contacted on the test server's port. "nowhere.invalid" fails first, and
        // the mailer moves on to 127.0.0.1.
        direct.exchangerPort = server.port();
        direct.lookupExchangers = [&asked](const QString &domain) {
            asked.append(domain);
            return QStringList{QStringLiteral("nowhere.invalid"), QStringLiteral("127.0.0.1")};
        };
        CurlMailer mailer(direct);
        const auto outcome = sendAndWait(mailer, message);
        QVERIFY(outcome);
        QVERIFY2(outcome->accepted(), qPrintable(outcome->detail));
        // The lookup is asked once, with the recipient's domain.
        QCOMPARE(asked, QStringList{QStringLiteral("example.test")});
        // Two messages: the relayed one and this direct one.
        QCOMPARE(server.count(), 2);

        // With no exchanger to try, the outcome is Unreachable.
        direct.lookupExchangers = [](const QString &) {
            return QStringList();
        };
        CurlMailer noExchanger(direct);
        const auto none = sendAndWait(noExchanger, message);
        QVERIFY(none);
        QCOMPARE(none->kind, MailOutcome::Kind::Unreachable);
    }

    void shutdownDropsWhatIsPending()
    {
        SmtpServer server(
            m_dir.path() + QStringLiteral("/shutdown"), {.delay = {{QStringLiteral("slow@example.com"), 30.0}}});
        QVERIFY2(server.start(), qPrintable(server.error()));
        bool called = false;
        QElapsedTimer elapsed;
        {
            // Three sends to a recipient whose replies are delayed 30 seconds. The 300 ms wait
            // lets the first start before the mailer is destroyed while its context is still
            // alive.
            auto mailer = std::make_unique<CurlMailer>(quickSettings());
            QObject context;
            for (int i = 0; i < 3; ++i) {
                mailer->send(messageTo(server, QStringLiteral("slow@example.com")), &context, [&](const MailOutcome &) {
                    called = true;
                });
            }
            QTest::qWait(300);
            elapsed.start();
            mailer.reset();
        }
        // The message in flight is abandoned at once rather than waited for.
        QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed())));
        // Runs any queued callback, so called staying false proves none was queued.
        QCoreApplication::processEvents();
        QVERIFY(!called);
        QCOMPARE(server.count(), 0);
    }

    void callbacksNeedTheirContext()
    {
        SmtpServer server(m_dir.path() + QStringLiteral("/context"));
        QVERIFY2(server.start(), qPrintable(server.error()));
        CurlMailer mailer(quickSettings());
        bool called = false;
        {
            QObject context;
            // The context is destroyed right after send, so the message is still delivered but its
            // callback must never run.
            mailer.send(messageTo(server, QStringLiteral("ana@example.com")), &context, [&](const MailOutcome &) {
                called = true;
            });
        }
        WAIT_VERIFY(server.count() == 1);
        // A second send through the same mailer still succeeds, and by then the first callback has
        // had every chance to arrive.
        const auto after = sendAndWait(mailer, messageTo(server, QStringLiteral("ana@example.com")));
        QVERIFY(after && after->accepted());
        QVERIFY(!called);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestMailer)
#include "tst_mailer.moc"
