#include "admin/Counters.h"
#include "admin/CountersReport.h"
#include "common/SettingsKeys.h"
#include "platform/linux/CurlMailer.h"
#include "platform/linux/LinuxShell.h"
#include "platform/linux/LinuxSystem.h"
#include "support/Doubles.h"
#include "support/SmtpServer.h"
#include "support/TestFolder.h"
#include "support/WaitFor.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>

using namespace tavolin;
using tavolin::test::SmtpServer;

namespace {

// The message handler may be called from whichever thread logs, including the mailer's, so appends
// to g_log are serialised.
QMutex g_logMutex;
QStringList g_log;

void collectLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    QMutexLocker lock(&g_logMutex);
    g_log.append(text);
}

// Turns on debug output for every category whose name starts with "tavolin.", so the mail exchange
// is logged and can be searched for the password.
void mailDebugOn(QLoggingCategory *category)
{
    if (QByteArray(category->categoryName()).startsWith("tavolin.")) {
        category->setEnabled(QtDebugMsg, true);
    }
}

// The fixed day every test uses as today: the fake clock is set to it and the schedule checks are
// computed from it.
const QDate Today(2026, 12, 12);

// The console as the report sees it: its fields, and the command that records a report.
struct ConsoleStandIn
{
    counters::ReportSettings settings;
    QList<QDate> reportsRecorded;
    QList<counters::Counters> countersShown;

    CountersReport::Console hooks(const Regional &regional)
    {
        return {[this]() {
                    return settings;
                },
            [this, regional](const QDate &today) {
                reportsRecorded.append(today);
                // Recording a report moves both dates the same way the console would, so a second
                // dueTest sees the new next date.
                const auto dates = counters::datesAfterReport(today, settings.periodIndex, settings.nextDate, regional);
                settings.lastDate = dates.last;
                settings.nextDate = dates.next;
            },
            [this](const counters::Counters &values) {
                countersShown.append(values);
            }};
    }
};

// A report over a settings file in a test folder, sending through a loopback server.
struct ReportRig
{
    // The initialiser list uses folder, config and shell, which works only because those members
    // are declared before server and system.
    explicit ReportRig(const SmtpServer::Options &options = {})
        : server(folder.path(), options)
        , system(config, shell)
    {
        // The report's day must be Today so that a next date of today counts as due.
        clock.setNow(QDateTime(Today, QTime(9, 30)));
        started = server.start();
        folder.write(QStringLiteral("controller/infoTavolin.ini"),
            "[settings]\r\ncontaconexions=12\r\ncontasesionsobertes=3\r\nimpparcial=7,5\r\nimptotal=150,25\r\n");
        console.settings.recipient = QStringLiteral("boss@example.com");
        // Four copy slots, all empty, so by default only the main recipient gets a message.
        console.settings.copies = QStringList(4, QString());
        console.settings.server = server.address();
        console.settings.accountSender = QStringLiteral("kiosk@tavolin.test");
        // A next date of today makes the first dueTest send.
        console.settings.nextDate = regional.formatDate(Today);
        CurlMailerSettings settings;
        // Mail that does not use the account's own server goes through this relay, which is the
        // loopback server.
        settings.relay = server.address();
        settings.connectTimeoutMsecs = 5000;
        settings.responseTimeoutMsecs = 10000;
        mailer = std::make_unique<CurlMailer>(settings);
        report = std::make_unique<CountersReport>(*mailer, clock, system,
            IniFile(folder.filePath(QStringLiteral("controller/infoTavolin.ini")), regional), regional,
            console.hooks(regional));
    }

    // Runs the due test and waits for the main recipient's answer.
    bool dueAndAnswered(bool *accepted = nullptr)
    {
        // The spy is created before dueTest so that a finished signal emitted during the call is
        // still caught.
        QSignalSpy finished(report.get(), &CountersReport::finished);
        // dueTest returns false when nothing is due, and then there is no answer to wait for.
        if (!report->dueTest()) {
            return false;
        }
        if (!finished.wait(20000)) {
            return false;
        }
        if (accepted) {
            *accepted = finished.first().first().toBool();
        }
        return true;
    }

    test::TestFolder folder;
    Regional regional;
    SmtpServer server;
    test::FakeClock clock;
    PlatformConfig config{folder.controllerFolder()};
    LinuxShell shell;
    LinuxSystem system;
    ConsoleStandIn console;
    std::unique_ptr<CurlMailer> mailer;
    std::unique_ptr<CountersReport> report;
    bool started = false;
};

} // namespace

class TestCounters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countersReadAndReset()
    {
        test::TestFolder folder;
        IniFile settings(folder.filePath(QStringLiteral("infoTavolin.ini")));
        // With no keys in the file, each counter reads as the string "0" rather than empty.
        const counters::Counters none = counters::read(settings);
        QCOMPARE(none.sessions, QStringLiteral("0"));
        QCOMPARE(none.totalTakings, QStringLiteral("0"));
        // The total is written under a mixed-case key, so read and reset must both match keys
        // regardless of letter case.
        QVERIFY(settings.writeString(keys::settings, QStringLiteral("impTotal"), QStringLiteral("150,25")));
        QVERIFY(settings.writeString(keys::settings, keys::impparcial, QStringLiteral("7,5")));
        QCOMPARE(counters::read(settings).totalTakings, QStringLiteral("150,25"));
        // reset returns the new stored value, "0", and leaves the partial takings alone.
        const auto reset = counters::reset(settings, counters::Counter::TotalTakings);
        QVERIFY(reset);
        QCOMPARE(reset.value(), QStringLiteral("0"));
        QCOMPARE(counters::read(settings).partialTakings, QStringLiteral("7,5"));
        // Still one key, whatever its spelling.
        QCOMPARE(settings.sectionKeys(keys::settings).size(), 2);
    }

    void schedule_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("nextAfterReport");
        // The new next date counts from today, not from the missed date. The weekly row is 21 days
        // late, yet its next date lands 7 days after today, and the 15-day row, 11 days late,
        // moves 15 days after today.
        QTest::newRow("daily") << 0 << QStringLiteral("12/12/2026") << QStringLiteral("13/12/2026");
        QTest::newRow("weekly, three weeks late") << 1 << QStringLiteral("21/11/2026") << QStringLiteral("19/12/2026");
        QTest::newRow("every 15 days") << 2 << QStringLiteral("01/12/2026") << QStringLiteral("27/12/2026");
        QTest::newRow("every 30 days, over the year")
            << 3 << QStringLiteral("12/12/2026") << QStringLiteral("11/01/2027");
        // An index past the period list leaves the next date where it was, which is why the check
        // below lets index 7 stay due.
        QTest::newRow("index outside the list") << 7 << QStringLiteral("10/12/2026") << QStringLiteral("10/12/2026");
    }

    void schedule()
    {
        QFETCH(int, period);
        QFETCH(QString, next);
        QFETCH(QString, nextAfterReport);
        const Regional regional;
        QVERIFY(counters::isDue(next, Today, regional));
        const auto dates = counters::datesAfterReport(Today, period, next, regional);
        // The last date always becomes today, whatever the period.
        QCOMPARE(dates.last, QStringLiteral("12/12/2026"));
        QCOMPARE(dates.next, nextAfterReport);
        QVERIFY(!counters::isDue(dates.next, Today, regional) || period == 7);
    }

    void dueOnlyForADateOnOrBeforeToday()
    {
        const Regional regional;
        // Only a valid date on or before today is due; tomorrow, an empty string, text that is not
        // a date and an impossible day all count as not due.
        QVERIFY(!counters::isDue(QStringLiteral("13/12/2026"), Today, regional));
        QVERIFY(!counters::isDue(QString(), Today, regional));
        QVERIFY(!counters::isDue(QStringLiteral("not a date"), Today, regional));
        QVERIFY(!counters::isDue(QStringLiteral("31/02/2026"), Today, regional));
    }

    void subjectAndSender()
    {
        // An empty subject falls back to a fixed Spanish title followed by the computer name; any
        // other subject is used as it is.
        QCOMPARE(counters::subject(QString(), QStringLiteral("PC-07")),
            QStringLiteral("INFORMACION DE CONTADORES DEL ORDENADOR PC-07"));
        QCOMPARE(counters::subject(QStringLiteral("Caja"), QStringLiteral("PC-07")), QStringLiteral("Caja"));

        counters::ReportSettings settings;
        settings.server = QStringLiteral("smtp.example.com:587");
        settings.user = QStringLiteral("op");
        settings.password = QStringLiteral("pw");
        settings.accountSender = QStringLiteral("op@example.com");
        // A sender made only of blanks counts as none, so the account's server, user and address
        // are used.
        settings.sender = QStringLiteral("   ");
        const counters::Sender account = counters::sender(settings);
        QCOMPARE(account.server, settings.server);
        QCOMPARE(account.user, settings.user);
        QCOMPARE(account.from, settings.accountSender);
        // A non-blank sender is trimmed and replaces the account completely: server, user and
        // password come back empty, so the message goes through the relay.
        settings.sender = QStringLiteral(" report@example.com ");
        const counters::Sender own = counters::sender(settings);
        QVERIFY(own.server.isEmpty() && own.user.isEmpty() && own.password.isEmpty());
        QCOMPARE(own.from, QStringLiteral("report@example.com"));
    }

    void dueTodayGoesOutOnceAndMovesToTomorrow()
    {
        ReportRig rig;
        QVERIFY2(rig.started, qPrintable(rig.server.error()));
        // A report sender of blanks is no sender: the mail account sends.
        rig.console.settings.sender = QStringLiteral("   ");
        bool accepted = false;
        QVERIFY(rig.dueAndAnswered(&accepted));
        QVERIFY(accepted);
        // Exactly one report is recorded, dated today, and the daily schedule moves next to the
        // following day.
        QCOMPARE(rig.console.reportsRecorded, QList<QDate>{Today});
        QCOMPARE(rig.console.settings.lastDate, QStringLiteral("12/12/2026"));
        QCOMPARE(rig.console.settings.nextDate, QStringLiteral("13/12/2026"));
        // Next is now tomorrow, so a second test on the same day sends nothing.
        QVERIFY(!rig.report->dueTest());

        const auto received = rig.server.messages();
        QCOMPARE(received.size(), 1);
        const auto &mail = received.first();
        QCOMPARE(mail.to, QStringList{QStringLiteral("boss@example.com")});
        QCOMPARE(mail.from, QStringLiteral("kiosk@tavolin.test"));
        QCOMPARE(mail.subject, QStringLiteral("INFORMACION DE CONTADORES DEL ORDENADOR ") + rig.system.computerName());
        // The six lines, each ending in CR LF on the wire, with the counters freshly read.
        const QByteArray lines = "FECHA: 12/12/2026\r\nORDENADOR: " + rig.system.computerName().toUtf8() +
            "\r\nCONEXIONES TOTALES: 12\r\nSESIONES ABIERTAS: 3\r\nIMPORTE TOTAL: 150,25\r\nIMPORTE PARCIAL: 7,5";
        QVERIFY2(mail.raw.contains(lines), mail.raw.constData());
        QCOMPARE(rig.console.countersShown.size(), 1);
        QCOMPARE(rig.console.countersShown.first().totalTakings, QStringLiteral("150,25"));
    }

    void threeWeeksLateWeeklySendsOneReport()
    {
        ReportRig rig;
        QVERIFY2(rig.started, qPrintable(rig.server.error()));
        rig.console.settings.periodIndex = 1;
        rig.console.settings.nextDate = QStringLiteral("21/11/2026");
        // Only one message goes out, even though three weekly dates were missed.
        QVERIFY(rig.dueAndAnswered());
        for (int tick = 0; tick < 3; ++tick) {
            // Three further ticks on the same day find the moved next date and send nothing.
            QVERIFY(!rig.report->dueTest());
        }
        QCOMPARE(rig.server.count(), 1);
        QCOMPARE(rig.console.settings.nextDate, QStringLiteral("19/12/2026"));
    }

    void copiesGoOneEachAfterTheMainMessage()
    {
        ReportRig rig;
        QVERIFY2(rig.started, qPrintable(rig.server.error()));
        rig.console.settings.copies = {
            QStringLiteral("one@example.com"), QString(), QStringLiteral(" three@example.com "), QStringLiteral("  ")};
        rig.console.settings.subject = QStringLiteral("Caja del día");
        QVERIFY(rig.dueAndAnswered());
        // finished reports only the main message, so the copies may still be arriving and the
        // count is polled.
        WAIT_VERIFY(rig.server.count() == 3);
        const auto received = rig.server.messages();
        QStringList recipients;
        for (const auto &mail : received) {
            // Each copy goes as its own message with a single recipient, in slot order after the
            // main one.
            QCOMPARE(mail.to.size(), 1);
            QCOMPARE(mail.subject, QStringLiteral("Caja del día"));
            recipients += mail.to;
        }
        QCOMPARE(recipients,
            (QStringList{QStringLiteral("boss@example.com"), QStringLiteral("one@example.com"),
                QStringLiteral("three@example.com")}));
    }

    void ownSenderGoesThroughTheRelayWithoutTheAccount()
    {
        ReportRig rig;
        QVERIFY2(rig.started, qPrintable(rig.server.error()));
        rig.console.settings.sender = QStringLiteral("report@tavolin.test");
        // The account's server does not answer; the report must not use it.
        rig.console.settings.server = QStringLiteral("127.0.0.1:1");
        bool accepted = false;
        QVERIFY(rig.dueAndAnswered(&accepted));
        QVERIFY(accepted);
        QCOMPARE(rig.server.messages().first().from, QStringLiteral("report@tavolin.test"));
    }

    void refusedReportKeepsItsDatesAndRests()
    {
        // The server refuses the main recipient, so finished reports false.
        ReportRig rig({.refuse = {QStringLiteral("boss@example.com")}});
        QVERIFY2(rig.started, qPrintable(rig.server.error()));
        rig.console.settings.copies[0] = QStringLiteral("one@example.com");
        rig.console.settings.lastDate = QStringLiteral("11/12/2026");
        bool accepted = true;
        QVERIFY(rig.dueAndAnswered(&accepted));
        QVERIFY(!accepted);
        // A refused report records nothing, so both dates stay as they were and the report stays
        // due.
        QVERIFY(rig.console.reportsRecorded.isEmpty());
        QCOMPARE(rig.console.settings.lastDate, QStringLiteral("11/12/2026"));
        QCOMPARE(rig.console.settings.nextDate, QStringLiteral("12/12/2026"));
        // The copies wait for the main message: nobody gets a report the schedule does not count.
        QCOMPARE(rig.server.count(), 0);
        // After a failure the report rests; during that pause dueTest does nothing, even though
        // the report is still due.
        QVERIFY(rig.report->isResting());
        // One second before the pause ends it is still resting, and 1000 ms more ends it.
        rig.clock.advance(CountersReport::RetryPauseMsecs - 1000);
        QVERIFY(!rig.report->dueTest());
        rig.clock.advance(1000);
        QVERIFY(!rig.report->isResting());
        QSignalSpy finished(rig.report.get(), &CountersReport::finished);
        // The dates were not moved, so the report is due again and retries, and the server refuses
        // it again.
        QVERIFY(rig.report->dueTest());
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().toBool(), false);
    }

    void passwordNeverLogged()
    {
        ReportRig rig({.user = QStringLiteral("operator"), .password = QStringLiteral("Pw-of-the-Op")});
        QVERIFY2(rig.started, qPrintable(rig.server.error()));
        rig.console.settings.user = QStringLiteral("operator");
        rig.console.settings.password = QStringLiteral("Pw-of-the-Op");
        // The handler collects only the send itself; the previous handler is restored before any
        // check can return early.
        const QtMessageHandler previous = qInstallMessageHandler(collectLog);
        QLoggingCategory::installFilter(mailDebugOn);
        bool accepted = false;
        const bool answered = rig.dueAndAnswered(&accepted);
        qInstallMessageHandler(previous);
        QVERIFY(answered && accepted);
        QCOMPARE(rig.server.messages().first().login, QStringLiteral("operator"));
        QMutexLocker lock(&g_logMutex);
        const QString log = g_log.join(QLatin1Char('\n'));
        // AUTH must appear, otherwise an empty log would pass the checks below without having
        // captured the login at all.
        QVERIFY2(log.contains(QStringLiteral("AUTH")), qPrintable(log));
        // The SASL PLAIN string is NUL, user, NUL, password: 1 + 8 + 1 + 12 = 22 bytes. Its base64
        // form is what goes on the wire, so it must not be logged either.
        const QByteArray plain = QByteArray("\0operator\0Pw-of-the-Op", 22);
        for (const QByteArray &secret : {QByteArray("Pw-of-the-Op"), plain.toBase64()}) {
            QVERIFY2(!log.contains(QString::fromLatin1(secret)), qPrintable(log));
        }
    }
};

// These tests show no windows, so no GUI application is created.
QTEST_GUILESS_MAIN(TestCounters)
#include "tst_counters.moc"
