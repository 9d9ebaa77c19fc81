// Print accounting end to end: a started kiosk whose spooler watches a private cupsd, jobs
// submitted with lp, the customer's answers given in the kiosk's balloons, and what the test
// backend printed.

#include "kiosk/ControlImpresio.h"
#include "platform/linux/CupsPrintSpooler.h"
#include "support/CupsServer.h"
#include "support/StartedTerminal.h"
#include "support/WaitFor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>

#include <memory>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Kiosk times are in milliseconds, so 60 * Minute is the hour of credit that startKiosk gives, and
// 6 * Minute is the price of 3 pages at 2 minutes each.
constexpr qint64 Minute = 60'000;

// Answers the kiosk's balloons as a customer would: records each balloon's text, runs the
// test's hook (inside the balloon's own event loop, where the test can let time pass or look at
// the queue) and presses the next scripted button ("btnYes", "btnNo", "btnOk").
class Customer : public QObject
{
public:
    // A 10 ms timer rather than a signal: it still fires inside a balloon's own modal event loop,
    // so the balloon can be found and answered while the kiosk waits on it.
    Customer()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &Customer::look);
        m_timer.start();
    }

    // Scripted button object names, taken from the front, one per balloon; once it is empty, later
    // balloons are recorded but left open.
    QStringList answers;
    // The text of every balloon, in the order they appeared; an entry's index is what onShow
    // receives.
    QStringList seen;
    // Called with the balloon's index before it is answered.
    std::function<void(int)> onShow;

private:
    // Runs on every tick, so it acts only on a modal named "Asistent" that differs from the last
    // one handled; a balloon that stays open is recorded and answered once.
    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != QLatin1String("Asistent") || modal == m_current) {
            return;
        }
        m_current = modal;
        const QLabel *text = modal->findChild<QLabel *>(QStringLiteral("balloonText"));
        // An empty entry is still appended when the label is missing, so indices keep matching the
        // balloons shown.
        seen.append(text ? text->text() : QString());
        // The answer is taken before the hook runs, so a hook that lets the kiosk close the
        // balloon still uses up that answer: with "btnYes", "btnOk" and a question closed at
        // 00:00:00, the yes is dropped and nothing is pressed.
        const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
        if (onShow) {
            // Index of the balloon just recorded: 0 for the first.
            onShow(int(seen.size()) - 1);
        }
        // The hook may have let the kiosk close the balloon.
        if (answer.isEmpty() || !m_current || !m_current->isVisible()) {
            return;
        }
        // A name with no matching button clicks nothing; the balloon stays open and, being
        // m_current, is not tried again.
        if (auto *button = m_current->findChild<QAbstractButton *>(answer)) {
            button->click();
        }
    }

    QTimer m_timer;
    QPointer<QWidget> m_current;
};

// The lines of the coin audit log.
QStringList g_audit;
QtMessageHandler g_previousHandler = nullptr;

void captureAudit(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only the "tavolin.coins" category goes into the audit list; every message is still passed on
    // to the handler that was installed before.
    if (context.category && qstrcmp(context.category, "tavolin.coins") == 0) {
        g_audit.append(message);
    }
    g_previousHandler(type, context, message);
}

QByteArray settingsWith(const QByteArray &lines)
{
    // The caller's lines must carry their own "\r\n" endings, as the rows below do.
    return "[settings]\r\ndura=30\r\n" + lines;
}

} // namespace

// init gives each test function its own cupsd and Customer; startKiosk, called by the test itself,
// adds the queues and starts the kiosk on that server.
class KioskPrintTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void releasedWithoutQuestion_data();
    void releasedWithoutQuestion();
    void acceptedJobIsChargedOnce_data();
    void acceptedJobIsChargedOnce();
    void exactlyEnoughTimeIsNotEnough();
    void noCancelsOnlyThatJob();
    void jobsAreAskedInTurn();
    void jobOnASecondPrinter();
    void creditRunsOutAroundTheQuestion_data();
    void creditRunsOutAroundTheQuestion();
    void eventsResumeAfterTheServerRestarts();

private:
    // Fails if a queue cannot be added, the terminal does not start, or it has no Monitor or print
    // charging; on success the credit is set to 60 minutes, the base of every expected label.
    bool startKiosk(const QByteArray &settings, const QStringList &queues = {QStringLiteral("Q1")});
    TfrmMenuPrincipal &bar() { return *m_kiosk->bar; }
    // The job's state as the private server reports it, such as "held", "canceled" or "completed".
    QString state(int job, const QString &queue = QStringLiteral("Q1")) { return m_cups->jobState(queue, job); }
    // Returns the job id that state, output and the audit lines are checked against.
    int submit(const QByteArray &document, const QString &name, const QStringList &options = {},
        const QString &queue = QStringLiteral("Q1"))
    {
        return m_cups->submitData(queue, document, name, options);
    }
    // Substring match over every audit line captured since init.
    bool auditHas(const QString &text) const
    {
        return std::any_of(g_audit.begin(), g_audit.end(), [&](const QString &line) {
            return line.contains(text);
        });
    }

    std::unique_ptr<CupsServer> m_cups;
    std::unique_ptr<StartedTerminal> m_kiosk;
    std::unique_ptr<Customer> m_customer;
};

void KioskPrintTest::initTestCase()
{
    // Installed once for the whole run; init clears the list so each test sees only its own lines.
    g_previousHandler = qInstallMessageHandler(captureAudit);
}

void KioskPrintTest::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
}

void KioskPrintTest::init()
{
    g_audit.clear();
    m_cups = std::make_unique<CupsServer>();
    QVERIFY2(m_cups->start(), qPrintable(m_cups->error()));
    m_customer = std::make_unique<Customer>();
}

// The Customer goes first so its timer stops pressing buttons, then the kiosk; any queue-wide
// command the server recorded fails the test. If that check fails it returns before the reset, and
// the next init replaces the server.
void KioskPrintTest::cleanup()
{
    m_customer.reset();
    m_kiosk.reset();
    if (m_cups) {
        const QStringList queueWide = m_cups->queueWideCommands();
        QVERIFY2(queueWide.isEmpty(), qPrintable(queueWide.join(QLatin1Char('\n'))));
    }
    m_cups.reset();
}

bool KioskPrintTest::startKiosk(const QByteArray &settings, const QStringList &queues)
{
    // Queues exist before the kiosk starts, so its spooler sees them from its first poll.
    for (const QString &queue : queues) {
        if (!m_cups->addQueue(queue)) {
            return false;
        }
    }
    const QString server = m_cups->server();
    m_kiosk = std::make_unique<StartedTerminal>(StartedTerminal::Options{
        .settings = settings,
        .beforeStart =
            [server](StartedTerminal &rig) {
                CupsPrintSpooler::Options options;
                options.server = server;
                // Short poll and retry intervals let job events reach the kiosk within the tests'
                // waits.
                options.pollMsecs = 100;
                options.retryMsecs = 200;
                // Installed before the terminal starts, so the kiosk watches the private cupsd
                // instead of the platform's own spooler.
                rig.test->platform->spooler = std::make_unique<CupsPrintSpooler>(options);
            },
    });
    if (!m_kiosk->ready || !bar().Monitor || !bar().printCharging()) {
        return false;
    }
    bar().setRemainingTime(60 * Minute);
    return true;
}

// Each row is a case where a job must print with no balloon: protection off, price 0, or a price
// that does not parse.
void KioskPrintTest::releasedWithoutQuestion_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::newRow("not locked down") << settingsWith("proteccio=0\r\nrestaimpresio=2\r\n");
    QTest::newRow("price 0") << settingsWith("proteccio=1\r\nrestaimpresio=0\r\n");
    QTest::newRow("price not a number") << settingsWith("proteccio=1\r\nrestaimpresio=dos\r\n");
}

void KioskPrintTest::releasedWithoutQuestion()
{
    QFETCH(QByteArray, settings);
    QVERIFY(startKiosk(settings));
    const QByteArray document = makePdf(3);
    const int job = submit(document, QStringLiteral("free.pdf"));
    // Polls until the backend's output for the job equals the submitted bytes.
    WAIT_COMPARE(m_cups->output(QStringLiteral("Q1"), job), document);
    QVERIFY(m_customer->seen.isEmpty());
    QCOMPARE(bar().remainingTime(), 60 * Minute);
    QVERIFY(auditHas(QStringLiteral("print released without a charge: queue Q1 job %1").arg(job)));
}

void KioskPrintTest::acceptedJobIsChargedOnce_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<QString>("line");

    QTest::newRow("3 pages at 2 minutes")
        << settingsWith("proteccio=1\r\nrestaimpresio=2\r\n") << QStringList() << "00:54:00"
        << "3 páginas, 6 minutos";
    // Two copies double the pages: 3 × 2 = 6 pages at 2 minutes = 12 minutes, and 60 − 12 leaves
    // 00:48:00.
    QTest::newRow("2 copies") << settingsWith("proteccio=1\r\nrestaimpresio=2\r\n")
                              << QStringList{QStringLiteral("-n"), QStringLiteral("2")} << "00:48:00"
                              << "6 páginas, 12 minutos";
    // Without the setting the terminal counts as locked down, as the console reads it.
    QTest::newRow("no proteccio key") << settingsWith("restaimpresio=2\r\n") << QStringList() << "00:54:00"
                                      << "3 páginas, 6 minutos";
    // Decimal comma: 3 pages × 0,5 = 1,5 minutes, 90 seconds, leaving 00:58:30.
    QTest::newRow("half a minute a page")
        << settingsWith("proteccio=1\r\nrestaimpresio=0,5\r\n") << QStringList() << "00:58:30"
        << "3 páginas, 1,5 minutos";
}

void KioskPrintTest::acceptedJobIsChargedOnce()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, options);
    QFETCH(QString, remaining);
    QFETCH(QString, line);
    QVERIFY(startKiosk(settings));
    m_customer->answers = {QStringLiteral("btnYes")};
    const QByteArray document = makePdf(3);
    const int job = submit(document, QStringLiteral("three.pdf"), options);

    // The tests wait for ImpresioPendent to read -1 as the sign that the yes has been handled.
    WAIT_VERIFY(bar().printCharging()->ImpresioPendent == -1);
    QVERIFY(m_customer->seen.constFirst().contains(line));
    QVERIFY(bar().TmImpresio->isActive());
    // Nothing prints and nothing is taken before the charge timer runs.
    QCOMPARE(state(job), QStringLiteral("held"));
    QCOMPARE(bar().remainingTime(), 60 * Minute);

    // Called directly instead of waiting for the timer, so the charge happens at a point the test
    // chooses.
    bar().TmImpresioTimer();
    QCOMPARE(bar().lblTempsRestant->text(), remaining);
    // The new remaining time is also written to the settings file, not only shown.
    QCOMPARE(m_kiosk->setting(keys::tempsRestant), remaining);
    QVERIFY(!bar().TmImpresio->isActive());
    WAIT_COMPARE(m_cups->output(QStringLiteral("Q1"), job), document);
    // The timer again, and the job's later events, take nothing more.
    bar().TmImpresioTimer();
    WAIT_COMPARE(state(job), QStringLiteral("completed"));
    // Leaves three poll intervals for late job events, which must not change the label or raise
    // another balloon.
    QTest::qWait(300);
    QCOMPARE(bar().lblTempsRestant->text(), remaining);
    QCOMPARE(m_customer->seen.size(), 1);
    QVERIFY(auditHas(QStringLiteral("print charged: queue Q1 job %1").arg(job)));
}

// Credit equal to the price is refused: 6 minutes against 3 × 2 minutes.
void KioskPrintTest::exactlyEnoughTimeIsNotEnough()
{
    QVERIFY(startKiosk(settingsWith("proteccio=1\r\nrestaimpresio=2\r\n")));
    bar().setRemainingTime(6 * Minute);
    // Yes to the first, OK to the message, and yes to the second once the first is gone.
    m_customer->answers = {QStringLiteral("btnYes"), QStringLiteral("btnOk"), QStringLiteral("btnYes")};
    const int first = submit(makePdf(3), QStringLiteral("three.pdf"));
    const int second = submit(makePdf(1), QStringLiteral("one.pdf"));
    QString secondWhenAsked;
    // At the third balloon, waits for the first job's cancel and records the second job's state,
    // showing it was still held while its question was open.
    m_customer->onShow = [&](int index) {
        if (index == 2) {
            (void)waitUntil(
                [&]() {
                    return state(first) == QLatin1String("canceled");
                },
                ProcessWaitMsecs);
            secondWhenAsked = state(second);
        }
    };

    WAIT_COMPARE(m_customer->seen.size(), 3);
    QVERIFY(m_customer->seen.at(1).startsWith(bar().message(QStringLiteral("mp_10_1")) + QStringLiteral(" 2 ")));
    QCOMPARE(state(first), QStringLiteral("canceled"));
    QCOMPARE(secondWhenAsked, QStringLiteral("held"));
    QCOMPARE(bar().remainingTime(), 6 * Minute);
    QVERIFY(auditHas(QStringLiteral("print cancelled: queue Q1 job %1").arg(first)));

    // The job that survived prints, for its own price.
    WAIT_VERIFY(bar().printCharging()->ImpresioPendent == -1);
    bar().TmImpresioTimer();
    // The 1-page job costs 2 minutes: 6 − 2 leaves 00:04:00.
    QCOMPARE(bar().lblTempsRestant->text(), QStringLiteral("00:04:00"));
    WAIT_VERIFY(!m_cups->output(QStringLiteral("Q1"), second).isEmpty());
    // Only the second job reached the backend; the cancelled one left no output.
    QCOMPARE(m_cups->outputs(QStringLiteral("Q1")), QStringList{QStringLiteral("job-%1").arg(second)});
}

void KioskPrintTest::noCancelsOnlyThatJob()
{
    QVERIFY(startKiosk(settingsWith("proteccio=1\r\nrestaimpresio=2\r\n")));
    m_customer->answers = {QStringLiteral("btnNo"), QStringLiteral("btnNo")};
    const int refused = submit(makePdf(3), QStringLiteral("no.pdf"));
    const int waiting = submit(makePdf(1), QStringLiteral("later.pdf"));
    QString waitingWhenAsked;
    // The second question, asked only after the refused job is cancelled, must find the other job
    // still held.
    m_customer->onShow = [&](int index) {
        if (index == 1) {
            (void)waitUntil(
                [&]() {
                    return state(refused) == QLatin1String("canceled");
                },
                ProcessWaitMsecs);
            waitingWhenAsked = state(waiting);
        }
    };

    WAIT_COMPARE(m_customer->seen.size(), 2);
    QCOMPARE(state(refused), QStringLiteral("canceled"));
    QCOMPARE(waitingWhenAsked, QStringLiteral("held"));
    // No message after a no: the second balloon is the next question.
    QVERIFY(m_customer->seen.at(1).startsWith(bar().message(QStringLiteral("mp_9_1"))));
    QCOMPARE(bar().remainingTime(), 60 * Minute);
    // The audit line names the refused job's document.
    QVERIFY(auditHas(QStringLiteral("job %1 document \"no.pdf\"").arg(refused)));
}

void KioskPrintTest::jobsAreAskedInTurn()
{
    QVERIFY(startKiosk(settingsWith("proteccio=1\r\nrestaimpresio=2\r\n")));
    m_customer->answers = {QStringLiteral("btnYes"), QStringLiteral("btnYes")};
    const QByteArray three = makePdf(3);
    const QByteArray one = makePostScript(1);
    const QByteArray unknown = "plain text without pages\n";
    const int first = submit(three, QStringLiteral("three.pdf"));
    const int second = submit(one, QStringLiteral("one.ps"));
    WAIT_COMPARE(m_customer->seen.size(), 2);
    QVERIFY(m_customer->seen.at(0).contains(QStringLiteral("3 páginas, 6 minutos")));
    QVERIFY(m_customer->seen.at(1).contains(QStringLiteral("1 páginas, 2 minutos")));
    // Both jobs are accepted before the timer runs, so one run charges both: 6 + 2 = 8 minutes,
    // leaving 00:52:00.
    WAIT_COMPARE(bar().printCharging()->ledger().accepted().size(), 2);

    bar().TmImpresioTimer();
    QCOMPARE(bar().lblTempsRestant->text(), QStringLiteral("00:52:00"));
    WAIT_COMPARE(m_cups->output(QStringLiteral("Q1"), first), three);
    WAIT_COMPARE(m_cups->output(QStringLiteral("Q1"), second), one);

    // A document whose pages cannot be counted costs 2 pages.
    m_customer->answers = {QStringLiteral("btnYes")};
    // Plain text has no countable pages, so it is priced as 2 pages: 4 minutes, 52 − 4 leaves
    // 00:48:00.
    const int third = submit(unknown, QStringLiteral("notes.txt"));
    WAIT_COMPARE(m_customer->seen.size(), 3);
    QVERIFY(m_customer->seen.at(2).contains(QStringLiteral("2 páginas, 4 minutos")));
    WAIT_VERIFY(bar().printCharging()->ImpresioPendent == -1);
    bar().TmImpresioTimer();
    QCOMPARE(bar().lblTempsRestant->text(), QStringLiteral("00:48:00"));
    WAIT_COMPARE(m_cups->output(QStringLiteral("Q1"), third), unknown);
}

void KioskPrintTest::jobOnASecondPrinter()
{
    QVERIFY(
        startKiosk(settingsWith("proteccio=1\r\nrestaimpresio=2\r\n"), {QStringLiteral("Q1"), QStringLiteral("Q2")}));
    m_customer->answers = {QStringLiteral("btnYes"), QStringLiteral("btnNo")};
    const QByteArray document = makePdf(3);
    const int wanted = submit(document, QStringLiteral("wanted.pdf"), {}, QStringLiteral("Q2"));
    WAIT_VERIFY(bar().printCharging()->ImpresioPendent == -1);
    // Submitted only after the Q2 job is answered, so the yes and no go to the intended jobs.
    const int other = submit(makePdf(1), QStringLiteral("other.pdf"), {}, QStringLiteral("Q1"));
    WAIT_COMPARE(state(other), QStringLiteral("canceled"));

    bar().TmImpresioTimer();
    WAIT_COMPARE(m_cups->output(QStringLiteral("Q2"), wanted), document);
    // Only the Q2 job was charged: 60 − 6 = 54 minutes.
    QCOMPARE(bar().lblTempsRestant->text(), QStringLiteral("00:54:00"));
    QVERIFY(m_cups->outputs(QStringLiteral("Q1")).isEmpty());
}

void KioskPrintTest::creditRunsOutAroundTheQuestion_data()
{
    QTest::addColumn<qint64>("credit");
    QTest::addColumn<QString>("when"); // "open": time runs while the question shows; "accepted": after yes
    QTest::addColumn<qint64>("passing");
    QTest::addColumn<bool>("message");

    // The tick at 00:00:00 closes the question: nobody is left to answer it.
    QTest::newRow("to zero while asked") << qint64(5'000) << "open" << qint64(5'000) << false;
    // 6 min 30 s minus 31 s leaves 5 min 59 s, under the 6-minute price, so the job is cancelled
    // with a message.
    QTest::newRow("below the charge while asked, then yes")
        << qint64(6 * Minute + 30'000) << "open" << qint64(31'000) << true;
    QTest::newRow("below the charge before the timer")
        << qint64(6 * Minute + 30'000) << "accepted" << qint64(31'000) << true;
}

void KioskPrintTest::creditRunsOutAroundTheQuestion()
{
    QFETCH(qint64, credit);
    QFETCH(QString, when);
    QFETCH(qint64, passing);
    QFETCH(bool, message);
    QVERIFY(startKiosk(settingsWith("proteccio=1\r\nrestaimpresio=2\r\n")));
    bar().setRemainingTime(credit);
    bar().startClock();
    const bool accepted = when == QLatin1String("accepted");
    auto letTimePass = [&]() {
        // Time passes in 1000 ms ticks: 31'000 is 31 ticks of the session clock.
        for (qint64 passed = 0; passed < passing; passed += 1000) {
            m_kiosk->tick(1000);
        }
    };
    // The answer comes after the time has passed (or none, when the question was closed).
    m_customer->answers = {QStringLiteral("btnYes"), QStringLiteral("btnOk")};
    // "open": the ticks run inside the hook, while the question is shown and before yes is
    // pressed.
    if (!accepted) {
        m_customer->onShow = [&](int index) {
            if (index == 0) {
                letTimePass();
            }
        };
    }
    const int job = submit(makePdf(3), QStringLiteral("three.pdf"));
    // "accepted": the ticks run after yes and before the charge timer.
    if (accepted) {
        WAIT_VERIFY(bar().printCharging()->ImpresioPendent == -1);
        letTimePass();
        bar().TmImpresioTimer();
    }
    WAIT_COMPARE(state(job), QStringLiteral("canceled"));
    // Only elapsed time was taken; no print charge.
    QCOMPARE(bar().remainingTime(), credit - passing);
    if (message) {
        WAIT_COMPARE(m_customer->seen.size(), 2);
        QVERIFY(m_customer->seen.at(1).startsWith(bar().message(QStringLiteral("mp_10_1"))));
    } else {
        QCOMPARE(m_customer->seen.size(), 1);
    }
    QVERIFY(m_cups->outputs(QStringLiteral("Q1")).isEmpty());
}

void KioskPrintTest::eventsResumeAfterTheServerRestarts()
{
    QVERIFY(startKiosk(settingsWith("proteccio=1\r\nrestaimpresio=2\r\n")));
    // Safe to cast because startKiosk installed a CupsPrintSpooler.
    auto &spooler = static_cast<CupsPrintSpooler &>(bar().Monitor->spooler());
    // More than two polls proves the spooler was watching the server before the restart.
    WAIT_VERIFY(spooler.statistics().polls > 2);
    QVERIFY2(m_cups->restart(true), qPrintable(m_cups->error()));

    m_customer->answers = {QStringLiteral("btnYes")};
    const QByteArray document = makePdf(2);
    const int job = submit(document, QStringLiteral("after.pdf"));
    WAIT_VERIFY(bar().printCharging()->ImpresioPendent == -1);
    bar().TmImpresioTimer();
    // A 2-page job after the restart is charged normally: 60 − 4 leaves 00:56:00.
    QCOMPARE(bar().lblTempsRestant->text(), QStringLiteral("00:56:00"));
    WAIT_COMPARE(m_cups->output(QStringLiteral("Q1"), job), document);
}

QTEST_MAIN(KioskPrintTest)
#include "tst_kiosk_print.moc"
