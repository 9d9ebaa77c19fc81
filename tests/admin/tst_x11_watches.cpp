// The window watch on a real display: one window per title row per pass, titles matched in any
// case, the kiosk's own windows never asked, and a window that never answers stalls nothing.
#include "admin/Configuracio.h"
#include "admin/RestrictionStore.h"
#include "admin/Watches.h"
#include "app/Terminal.h"
#include "kiosk/MenuPrincipal.h"
#include "platform/linux/X11WindowSystem.h"
#include "support/Doubles.h"
#include "support/TestFolder.h"
#include "support/WaitFor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace tavolin;
using namespace tavolin::test;

namespace {

const QString WindowClient = QStringLiteral(WINDOW_CLIENT);

QStringList lines(QProcess &process, QByteArray &output)
{
    output += process.readAllStandardOutput();
    return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Answers every balloon (the missing coin acceptor's, at start-up) while it lives.
class Balloons final : public QObject
{
public:
    Balloons()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal->objectName() == QLatin1String("Asistent")) {
                if (auto *ok = modal->findChild<QAbstractButton *>(QStringLiteral("btnOk"))) {
                    ok->click();
                }
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

} // namespace

class X11WatchesTest : public QObject
{
    Q_OBJECT

private:
    Balloons m_balloons;
    TestFolder m_folder;
    std::unique_ptr<TestPlatform> m_test;
    std::unique_ptr<Terminal> m_terminal;
    WindowSystem *m_windows = nullptr;

    QList<TopLevelWindow> windowsOf(qint64 pid) const
    {
        QList<TopLevelWindow> result;
        for (const TopLevelWindow &window : m_windows->topLevelWindows()) {
            if (window.pid == pid) {
                result << window;
            }
        }
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs the test display");
        QVERIFY(installDeliveredFiles(m_folder));
        QVERIFY(m_folder.write(QStringLiteral("controller/infoTavolin.ini"), "[settings]\r\ndura=30\r\n"));
        m_test = std::make_unique<TestPlatform>(m_folder);
        auto opened = X11WindowSystem::open();
        QVERIFY(opened.ok());
        m_windows = opened.value().get();
        m_test->platform->windows = std::move(opened.value());
        m_terminal = std::make_unique<Terminal>(m_folder.controllerFolder(), *m_test->platform);
        QCOMPARE(m_terminal->start(), Terminal::StartOutcome::Running);
        m_terminal->configuracio()->switchWatches(false); // the test runs the passes itself
        RestrictionStore &store = m_terminal->configuracio()->restrictionStore();
        // "avo" is in the bar's title "Tavolin": the kiosk's own windows must never be asked.
        for (const char *caption : {"avo", "solitario", "registro"}) {
            QVERIFY(store.addCaption(QLatin1String(caption)).ok());
        }
    }

    void cleanupTestCase()
    {
        m_terminal.reset();
        m_test.reset();
    }

    void oneWindowPerRowAndNeverOurOwn()
    {
        QProcess client;
        client.start(WindowClient,
            {QStringLiteral("polite:Juego de SOLITARIO"), QStringLiteral("polite:Solitario 2"),
                QStringLiteral("deaf:Editor del Registro"), QStringLiteral("polite:Otra ventana")});
        auto endClient = qScopeGuard([&client] {
            client.kill();
            client.waitForFinished(5000);
        });
        QByteArray output;
        WAIT_VERIFY(lines(client, output).contains(QStringLiteral("ready")));
        WAIT_COMPARE(windowsOf(client.processId()).size(), 4);
        // A window of the kiosk's own process whose title holds "avo".
        QWidget own;
        own.setWindowTitle(QStringLiteral("Tavolin"));
        own.resize(200, 100);
        own.show();
        WAIT_VERIFY(!windowsOf(QCoreApplication::applicationPid()).isEmpty());

        WindowWatch &watch = m_terminal->configuracio()->windowWatch();
        // The titles of the windows asked by one pass, read before the pass: a polite window is
        // gone right after it.
        const auto pass = [&] {
            QHash<quint64, QString> titles;
            for (const TopLevelWindow &window : m_windows->topLevelWindows()) {
                titles.insert(window.id, window.title);
            }
            watch.TmTancaFinestresTimer();
            QStringList asked;
            for (quint64 id : watch.lastAsked()) {
                asked << titles.value(id);
            }
            asked.sort();
            return asked;
        };
        // First pass: one "solitario" window and the deaf "registro" one; none of ours.
        const QStringList first = pass();
        QCOMPARE(first.size(), 2);
        QVERIFY(first.contains(QStringLiteral("Editor del Registro")));
        const QString firstSolitaire = first.at(0) == QLatin1String("Editor del Registro") ? first.at(1) : first.at(0);
        QVERIFY(firstSolitaire.contains(QLatin1String("olitario"), Qt::CaseInsensitive));
        WAIT_COMPARE(windowsOf(client.processId()).size(), 3);

        // Next pass: the other "solitario" window; the deaf one waits its second.
        const QStringList second = pass();
        QCOMPARE(second.size(), 1);
        QVERIFY(second.at(0).contains(QLatin1String("olitario"), Qt::CaseInsensitive));
        WAIT_COMPARE(windowsOf(client.processId()).size(), 2);
        QVERIFY(pass().isEmpty());

        // The real timers: the deaf window is asked about once a second while both watches and
        // the clock keep their pace.
        auto *console = m_terminal->configuracio();
        QSignalSpy windowTicks(console->windowWatch().TmTancaFinestres, &QTimer::timeout);
        QSignalSpy processTicks(console->processWatch().MiraProcesos, &QTimer::timeout);
        QSignalSpy clockTicks(m_terminal->menuPrincipal()->TmHora, &QTimer::timeout);
        console->switchWatches(true);
        auto stop = qScopeGuard([console] {
            console->switchWatches(false);
        });
        WAIT_VERIFY(windowTicks.count() >= 12 && processTicks.count() >= 5 && clockTicks.count() >= 2);
        console->switchWatches(false);
        const qsizetype askedDeaf = lines(client, output).count(QStringLiteral("asked Editor del Registro"));
        QVERIFY2(askedDeaf >= 2 && askedDeaf <= 5, qPrintable(QString::number(askedDeaf)));
        QCOMPARE(windowsOf(client.processId()).size(), 2);
        QVERIFY(own.isVisible());
        QVERIFY(!windowsOf(QCoreApplication::applicationPid()).isEmpty());
    }
};

QTEST_MAIN(X11WatchesTest)
#include "tst_x11_watches.moc"
