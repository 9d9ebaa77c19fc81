// The session clock of the kiosk bar on a fake clock: counting down, the warnings, the end of a
// paid session (real child processes, real folders) and the daily restart.

#include "admin/Configuracio.h"
#include "admin/console/OptionsPage.h"
#include "kiosk/Asistent.h"
#include "support/ModalHelper.h"
#include "support/Processes.h"
#include "support/StartedTerminal.h"
#include "support/WaitFor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QTimeEdit>
#include <QToolButton>

#include <sys/stat.h>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Answers every modal balloon with OK while it lives, and counts the balloons and their texts.
class BalloonWatcher
{
public:
    BalloonWatcher()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == m_last) {
                return;
            }
            m_last = modal;
            if (auto *text = modal->findChild<QLabel *>(QStringLiteral("balloonText"))) {
                texts.append(text->text());
            }
            if (auto *ok = modal->findChild<QAbstractButton *>(QStringLiteral("btnOk"))) {
                ok->click();
            } else {
                modal->close();
            }
        });
        m_timer.start();
    }

    QStringList texts;

private:
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

qint64 startSleeper(const QString &program)
{
    qint64 pid = 0;
    return QProcess::startDetached(program, {QStringLiteral("600")}, QString(), &pid) ? pid : 0;
}

bool writeCustomerFiles(const TestFolder &folder)
{
    return folder.write(QStringLiteral("home/documents/letter.txt"), "draft") &&
        folder.write(QStringLiteral("home/documents/sub/photo.jpg"), "jpg") &&
        folder.write(QStringLiteral("home/desktop/link.desktop"), "x");
}

bool isRed(const QLabel *label)
{
    return label->styleSheet().contains(QStringLiteral("255, 0, 0"));
}

} // namespace

class KioskClockTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void paidHourRunsOutAndEndsTheSession();
    void restoredOrServiceCredit_data();
    void restoredOrServiceCredit();
    void lateTickPassingBothMarksGivesBothWarnings();
    void topUpTakesTheWarningAway();
    void idleTicksLeaveTheSettingsFileAlone();
    void clockRunsOnUnderTheOneMinuteBalloon();
    void dailyRestart_data();
    void dailyRestart();
    void dailyRestartWaitsForTheSession();
};

void KioskClockTest::paidHourRunsOutAndEndsTheSession()
{
    StartedTerminal rig;
    QVERIFY(rig.ready);
    QVERIFY(writeCustomerFiles(rig.folder));
    qint64 customerProgram = 0;
    qint64 keptProgram = 0;
    auto cleanup = qScopeGuard([&]() {
        endProcess(customerProgram);
        endProcess(keptProgram);
    });
    customerProgram = startSleeper(QStringLiteral("sleep"));
    const QString keptCopy = rig.folder.filePath(QStringLiteral("bin/fetchvane"));
    QVERIFY(QDir().mkpath(rig.folder.filePath(QStringLiteral("bin"))));
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), keptCopy));
    keptProgram = startSleeper(keptCopy);
    QVERIFY(customerProgram > 0 && keptProgram > 0);

    // Two units at 30 minutes each: one hour, credited by the first tick.
    QVERIFY(rig.send("A0120B"));
    rig.tick();
    QCOMPARE(rig.label(), QStringLiteral("01:00:00"));
    QCOMPARE(rig.bar->SesioOberta, -1);
    QVERIFY(rig.bar->imgIexplore->isEnabled());

    BalloonWatcher balloons;
    const QString s1 = rig.terminal->path(QStringLiteral("SO/s1.wav"));
    int ticks = 0;
    while (rig.label() != QStringLiteral("00:00:00") && ticks < 5000) {
        rig.tick();
        ++ticks;
        if (rig.label() == QStringLiteral("00:00:31")) {
            QVERIFY(!isRed(rig.bar->lblTempsRestant));
            QVERIFY(!rig.played().contains(s1));
        } else if (rig.label() == QStringLiteral("00:00:29")) {
            QVERIFY(isRed(rig.bar->lblTempsRestant));
        }
        if (ticks == 1800) {
            // Half way nothing of the session is touched.
            QVERIFY(!processGone(pid_t(customerProgram)));
            QVERIFY(QFile::exists(rig.folder.filePath(QStringLiteral("home/documents/letter.txt"))));
        }
    }
    QCOMPARE(ticks, 3600);
    QCOMPARE(balloons.texts,
        QStringList{rig.terminal->languageText(QStringLiteral("MsgBox_MenuPrincipal"), QStringLiteral("mp_13"))});
    QVERIFY(!balloons.texts.constFirst().isEmpty());
    QCOMPARE(rig.played().count(s1), 1);
    QCOMPARE(rig.bar->SesioOberta, 0);
    QVERIFY(!rig.bar->imgIexplore->isEnabled());

    // The session ended: the customer's program and files are gone, the kept program and the
    // folders themselves stay.
    WAIT_VERIFY(processGone(pid_t(customerProgram)));
    QVERIFY(!processGone(pid_t(keptProgram)));
    QCOMPARE(QDir(rig.folder.documentsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
    QCOMPARE(QDir(rig.folder.desktopFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());

    // It ended once: later ticks at zero leave a new program and new files alone.
    const qint64 later = startSleeper(QStringLiteral("sleep"));
    QVERIFY(later > 0);
    auto cleanupLater = qScopeGuard([later]() {
        endProcess(later);
    });
    QVERIFY(writeCustomerFiles(rig.folder));
    for (int i = 0; i < 3; ++i) {
        rig.tick();
    }
    QVERIFY(!processGone(pid_t(later)));
    QVERIFY(QFile::exists(rig.folder.filePath(QStringLiteral("home/documents/letter.txt"))));
    QCOMPARE(balloons.texts.size(), 1);
}

void KioskClockTest::restoredOrServiceCredit_data()
{
    QTest::addColumn<bool>("serviceCode");
    QTest::addColumn<bool>("sessionEnds");
    // Credit restored after a restart is the interrupted customer's session: it ends like one.
    QTest::newRow("credit restored at start ends its session") << false << true;
    QTest::newRow("service code during a paid session runs out quietly") << true << false;
}

void KioskClockTest::restoredOrServiceCredit()
{
    QFETCH(bool, serviceCode);
    QFETCH(bool, sessionEnds);

    StartedTerminal rig("[settings]\r\ndura=30\r\ntempsRestant=00:00:05\r\n");
    QVERIFY(rig.ready);
    QCOMPARE(rig.label(), QStringLiteral("00:00:05"));
    QCOMPARE(rig.bar->SesioOberta, -1);
    if (serviceCode) {
        QVERIFY(rig.send("A0101B"));
        rig.tick();
        QCOMPARE(rig.bar->SesioOberta, -1);
        whenModal([](QWidget *modal) {
            modal->close();
        }); // the console
        QVERIFY(rig.send("A0099B"));
        rig.tick();
        QCOMPARE(rig.bar->SesioOberta, 0);
    }
    QVERIFY(writeCustomerFiles(rig.folder));
    const qint64 program = startSleeper(QStringLiteral("sleep"));
    QVERIFY(program > 0);
    auto cleanup = qScopeGuard([program]() {
        endProcess(program);
    });

    BalloonWatcher balloons;
    for (int i = 0; i < 200 && rig.label() != QStringLiteral("00:00:00"); ++i) {
        rig.tick();
    }
    QCOMPARE(rig.label(), QStringLiteral("00:00:00"));
    rig.tick();
    QVERIFY(!rig.bar->imgAyuda->isEnabled());
    QCOMPARE(rig.bar->SesioOberta, 0);
    QCOMPARE(QFile::exists(rig.folder.filePath(QStringLiteral("home/documents/letter.txt"))), !sessionEnds);
    if (sessionEnds) {
        WAIT_VERIFY(processGone(pid_t(program)));
    } else {
        QVERIFY(!processGone(pid_t(program)));
    }
}

void KioskClockTest::lateTickPassingBothMarksGivesBothWarnings()
{
    StartedTerminal rig;
    QVERIFY(rig.ready);
    rig.bar->setRemainingTime(65'000);
    rig.bar->SesioOberta = -1;
    BalloonWatcher balloons;
    rig.tick(40'000); // a machine busy for forty seconds
    QCOMPARE(rig.label(), QStringLiteral("00:00:25"));
    QCOMPARE(balloons.texts.size(), 1);
    QCOMPARE(rig.played(), QStringList{rig.terminal->path(QStringLiteral("SO/s1.wav"))});
    // Neither comes again on the ticks after.
    rig.tick();
    rig.tick();
    QCOMPARE(balloons.texts.size(), 1);
    QCOMPARE(rig.played().size(), 1);
}

void KioskClockTest::idleTicksLeaveTheSettingsFileAlone()
{
    StartedTerminal rig;
    QVERIFY(rig.ready);
    // The first ticks settle what start-up left to write.
    rig.tick();
    rig.tick();
    // Every write replaces the file, so a file written again has another inode.
    const QByteArray path = QFile::encodeName(rig.settings().path());
    auto inode = [&path]() {
        struct stat info = {};
        return ::stat(path.constData(), &info) == 0 ? info.st_ino : 0;
    };
    const ino_t written = inode();
    QVERIFY(written != 0);
    QCOMPARE(rig.setting(keys::tempsRestant), QStringLiteral("00:00:00"));
    // The same second again and again is not written again.
    for (int i = 0; i < 5; ++i) {
        rig.tick();
    }
    QCOMPARE(inode(), written);

    // Another writer left a different value: the next tick puts the kiosk's own back.
    QVERIFY(rig.settings().writeString(keys::settings, keys::tempsRestant, QStringLiteral("00:07:00")));
    rig.tick();
    QCOMPARE(rig.setting(keys::tempsRestant), QStringLiteral("00:00:00"));
    QCOMPARE(rig.label(), QStringLiteral("00:00:00"));

    // Credit is written every second it runs.
    rig.bar->setRemainingTime(10'000);
    rig.bar->SesioOberta = -1;
    rig.tick();
    QCOMPARE(rig.setting(keys::tempsRestant), QStringLiteral("00:00:09"));
    rig.tick();
    QCOMPARE(rig.setting(keys::tempsRestant), QStringLiteral("00:00:08"));
}

void KioskClockTest::topUpTakesTheWarningAway()
{
    StartedTerminal rig;
    QVERIFY(rig.ready);
    rig.bar->setRemainingTime(65'500);
    rig.bar->SesioOberta = -1;
    for (int i = 0; i < 10 && rig.label() != QStringLiteral("00:01:01"); ++i) {
        rig.tick();
    }
    QCOMPARE(rig.label(), QStringLiteral("00:01:01"));

    bool shown = false;
    whenModal([&](QWidget *) {
        shown = rig.terminal->asistent().isShowing();
        if (rig.send("A0101B")) {
            rig.tick(); // a tick inside the balloon's loop polls the coin
        }
    });
    rig.tick(); // reaches one minute and waits in the balloon until the coin closes it
    QVERIFY(shown);
    QVERIFY(!rig.terminal->asistent().isShowing());
    QCOMPARE(rig.label(), QStringLiteral("00:03:59"));
}

void KioskClockTest::clockRunsOnUnderTheOneMinuteBalloon()
{
    StartedTerminal rig;
    QVERIFY(rig.ready);
    rig.bar->setRemainingTime(61'500);
    rig.bar->SesioOberta = -1;
    rig.bar->TmHora->setInterval(20);

    // The customer leaves the balloon open; the time runs out underneath it.
    bool leftOpen = false;
    whenModal([&](QWidget *) {
        rig.test->clock->advance(70'000);
        // Only a clock stopped under the balloon leaves it open this long.
        QTimer::singleShot(ProcessWaitMsecs, rig.bar, [&]() {
            if (rig.terminal->asistent().isShowing()) {
                leftOpen = true;
                rig.terminal->asistent().close();
            }
        });
    });
    rig.bar->startClock();
    rig.test->clock->advance(2000);
    WAIT_COMPARE(rig.bar->SesioOberta, 0);
    rig.bar->stopClock();
    QVERIFY(!leftOpen);
    QCOMPARE(rig.label(), QStringLiteral("00:00:00"));
    QVERIFY(!rig.terminal->asistent().isShowing());
}

void KioskClockTest::dailyRestart_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("first slot") << 0 << true;
    QTest::newRow("second slot") << 1 << true;
    QTest::newRow("first slot off") << 0 << false;
    QTest::newRow("second slot off") << 1 << false;
}

void KioskClockTest::dailyRestart()
{
    QFETCH(int, slot);
    QFETCH(bool, enabled);

    StartedTerminal rig;
    QVERIFY(rig.ready);
    rig.terminal->restartDelayMs = 10;
    TfrmConfiguracio *console = rig.terminal->configuracio();
    (slot == 0 ? console->options().ckReinicia : console->options().ckReinicia1)->setChecked(enabled);
    (slot == 0 ? console->options().calReinicia : console->options().calReinicia1)
        ->setTime(rig.test->clock->now().time());
    rig.test->clock->advance(30'000); // within the same minute
    rig.bar->TmHoraDiariaTimer();
    QCOMPARE(rig.bar->lblHora->text(), QStringLiteral("12:00"));
    if (enabled) {
        WAIT_COMPARE(rig.test->shell->commands.size(), 1);
        QVERIFY(rig.test->shell->commands.constFirst().join(QLatin1Char(' ')).contains(QStringLiteral("restart")));
        QVERIFY(rig.terminal->isEnding());
        // Further ticks in the same minute start no second restart.
        rig.bar->TmHoraDiariaTimer();
        QVERIFY(!rig.terminal->restartTimer().isActive());
        QCOMPARE(rig.test->shell->commands.size(), 1);
    } else {
        QVERIFY(!rig.terminal->restartAsked());
        QVERIFY(rig.test->shell->commands.isEmpty());
        QVERIFY(!rig.terminal->isEnding());
    }
}

void KioskClockTest::dailyRestartWaitsForTheSession()
{
    StartedTerminal rig;
    QVERIFY(rig.ready);
    rig.terminal->restartDelayMs = 10;
    TfrmConfiguracio *console = rig.terminal->configuracio();
    console->options().ckReinicia->setChecked(true);
    console->options().calReinicia->setTime(rig.test->clock->now().time());
    QVERIFY(rig.send("A0101B"));
    rig.tick();
    QCOMPARE(rig.label(), QStringLiteral("00:03:00"));

    rig.bar->TmHoraDiariaTimer();
    QCOMPARE(rig.bar->ReiniciPendent, -1);
    QVERIFY(!rig.terminal->restartAsked());

    // The minute passes while the customer still has time: still waiting.
    rig.tick(61'000);
    rig.bar->TmHoraDiariaTimer();
    QVERIFY(!rig.terminal->restartAsked());

    // The credit runs out (one late tick crosses the one-minute balloon too): the next daily
    // tick restarts.
    BalloonWatcher balloons;
    rig.tick(120'000);
    QCOMPARE(balloons.texts.size(), 1);
    QCOMPARE(rig.label(), QStringLiteral("00:00:00"));
    rig.bar->TmHoraDiariaTimer();
    QVERIFY(rig.terminal->restartTimer().isActive());
    WAIT_COMPARE(rig.test->shell->commands.size(), 1);
    QVERIFY(rig.terminal->isEnding());
}

QTEST_MAIN(KioskClockTest)
#include "tst_kiosk_clock.moc"
