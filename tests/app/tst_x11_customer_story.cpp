// One customer's visit from start to end, on the folder `cmake --install` makes and on the test
// display: the coin comes down a pseudo-terminal, the link and the program start through the real
// shell (stand-ins for the browser and the program), the print goes through a private cupsd, the
// session is saved and recovered in the delivered store, and the session end ends the program
// through the process table and empties the customer's folders.

#include "data/Database.h"
#include "kiosk/ControlImpresio.h"
#include "kiosk/Menu.h"
#include "menus/MenuAplicacions.h"
#include "menus/MenuDeFons.h"
#include "platform/linux/CupsPrintSpooler.h"
#include "platform/linux/LinuxShell.h"
#include "platform/linux/X11WindowSystem.h"
#include "sessions/GuardarSesion.h"
#include "sessions/RecuperarSesion.h"
#include "support/CupsServer.h"
#include "support/Processes.h"
#include "tests/sessions/SessionsRig.h"

#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>

using namespace tavolin;
using namespace tavolin::test;

namespace {

const QString WindowClient = QStringLiteral(WINDOW_CLIENT);

// Installs the build into the test folder's controller folder as an operator's `cmake --install`
// does. DESTDIR keeps every destination, absolute ones too, inside the test folder.
bool installBuild(const TestFolder &folder, QString *output)
{
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), folder.path());
    install.setProcessEnvironment(environment);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(CMAKE_COMMAND),
        {QStringLiteral("--install"), buildDir(), QStringLiteral("--prefix"), QStringLiteral("/controller")});
    const bool done = install.waitForFinished(ProcessWaitMsecs);
    *output = QString::fromLocal8Bit(install.readAll());
    return done && install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0;
}

bool writeProgram(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() &&
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

std::optional<TopLevelWindow> windowTitled(const WindowSystem &windows, const QString &title)
{
    for (const TopLevelWindow &window : windows.topLevelWindows()) {
        if (window.title == title && window.visible) {
            return window;
        }
    }
    return std::nullopt;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class CustomerStoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs the test display"); }
    void oneVisitFromCoinToSessionEnd();
};

void CustomerStoryTest::oneVisitFromCoinToSessionEnd()
{
    TestFolder folder;
    QVERIFY(folder.isValid());
    // The test folder's platform file keeps the kiosk's outside effects inside the tree; the
    // installed one (all defaults) is replaced by it once the install is done.
    const QString platformFile = QStringLiteral("controller/tavolin-platform.ini");
    const QString sandboxed = QString::fromUtf8(folder.read(platformFile));
    QString installLog;
    QVERIFY2(installBuild(folder, &installLog), qPrintable(installLog));
    const QString controller = folder.controllerFolder();
    QVERIFY(QFileInfo(controller + QStringLiteral("/tavolin")).isExecutable());
    QVERIFY(QFileInfo::exists(controller + QStringLiteral("/BD/data.mdb")));

    CupsServer cups;
    QVERIFY2(cups.start(), qPrintable(cups.error()));
    QVERIFY(cups.addQueue(QStringLiteral("Q1")));

    // The stand-in browser writes down the page it was given.
    const QString browserLog = folder.filePath(QStringLiteral("browser.log"));
    const QString browser = folder.filePath(QStringLiteral("bin/browser"));
    QVERIFY(writeProgram(browser, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + browserLog.toUtf8() + "'\n"));
    // The customer's program is an X client with one window.
    const QString program = folder.filePath(QStringLiteral("bin/notas"));
    QVERIFY(QFile::copy(WindowClient, program));

    PseudoTerminal acceptor(folder.filePath(QStringLiteral("coin-acceptor")));
    QVERIFY(acceptor.plugIn());
    QString platform = sandboxed;
    platform.replace(QRegularExpression(QStringLiteral("^COM1=.*$"), QRegularExpression::MultilineOption),
        QStringLiteral("COM1=") + acceptor.devicePath());
    // The private cupsd is the test's child: it stays at the session end, as the session's own
    // programs do on a terminal.
    platform.replace(QStringLiteral("[process]\n"), QStringLiteral("[process]\nkeep=cupsd\n"));
    platform += QStringLiteral("[programs]\nbrowser=") + browser + QStringLiteral(" %1\n");
    QVERIFY(folder.write(platformFile, platform.toUtf8()));
    const QString sessionsFolder = controller + QStringLiteral("/BD/");
    QVERIFY(folder.write(QStringLiteral("controller/infoTavolin.ini"),
        "[settings]\r\ndura=30\r\nproteccio=1\r\nrestaimpresio=2\r\ndirsesionsguardades=" + sessionsFolder.toUtf8() +
            "\r\n"));
    {
        Database db;
        QVERIFY(db.open(controller + QStringLiteral("/BD/data.mdb")));
        const Status added = db.exec(
            QStringLiteral("INSERT INTO AplicacionsMenu (NomAplicacio, NomExe, Imatge) VALUES ('Notas', ?, '')"),
            QVariantList{QString(program + QStringLiteral(" polite:Notas"))});
        QVERIFY2(added, qPrintable(added.error()));
    }

    // The Linux parts the story meets; the clock is the test's, so the session's minutes are exact.
    TestPlatform test(folder);
    test.platform->shell = std::make_unique<LinuxShell>();
    auto opened = X11WindowSystem::open();
    QVERIFY2(opened, qPrintable(opened.error()));
    WindowSystem *windows = opened.value().get();
    test.platform->windows = std::move(opened.value());
    CupsPrintSpooler::Options print;
    print.server = cups.server();
    print.pollMsecs = 100;
    print.retryMsecs = 200;
    test.platform->spooler = std::make_unique<CupsPrintSpooler>(print);

    Terminal terminal(controller, *test.platform);
    auto endTerminal = qScopeGuard([&terminal]() {
        terminal.endProgram();
    });
    QCOMPARE(terminal.start(), Terminal::StartOutcome::Running);
    TfrmMenuPrincipal &bar = *terminal.menuPrincipal();
    bar.TmHora->stop();
    bar.TmHoraDiaria->stop();
    const auto tick = [&](qint64 msecs) {
        test.clock->advance(msecs);
        bar.TmHoraTimer();
    };
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar, ProcessWaitMsecs));

    // A coin: an hour on the bar.
    QVERIFY(acceptor.send("A0120B"));
    tick(1000);
    QCOMPARE(bar.lblTempsRestant->text(), QStringLiteral("01:00:00"));
    QCOMPARE(bar.SesioOberta, -1);

    // A link of the background menu opens in the browser.
    TfrmMenudeFons &background = *terminal.menudeFons();
    background.show();
    QVERIFY(QTest::qWaitForWindowExposed(&background, ProcessWaitMsecs));
    background.groupClick(1);
    QVERIFY(background.btnSub[1]->isEnabled());
    const QString link = background.link(2);
    QVERIFY(!link.isEmpty());
    QTest::mouseClick(background.btnSub[1], Qt::LeftButton);
    WAIT_COMPARE(QString::fromUtf8(folder.read(QStringLiteral("browser.log"))), link + QLatin1Char('\n'));

    // A print of three pages at two minutes a page, accepted in the balloon.
    whenModalNamed(QStringLiteral("Asistent"), [](QWidget *balloon) {
        if (auto *yes = balloon->findChild<QPushButton *>(QStringLiteral("btnYes"))) {
            yes->click();
        }
    });
    const QByteArray document = makePdf(3);
    const int job = cups.submitData(QStringLiteral("Q1"), document, QStringLiteral("letter.pdf"));
    QVERIFY(job > 0);
    WAIT_VERIFY(bar.printCharging()->ImpresioPendent == -1);
    bar.TmImpresioTimer();
    QCOMPARE(bar.lblTempsRestant->text(), QStringLiteral("00:54:00"));
    WAIT_COMPARE(cups.output(QStringLiteral("Q1"), job), document);
    WAIT_COMPARE(cups.jobState(QStringLiteral("Q1"), job), QStringLiteral("completed"));

    // The customer saves the session from the start menu, with a letter in the documents.
    const QString documents = folder.documentsFolder();
    QVERIFY(folder.write(QStringLiteral("home/documents/letter.txt"), "dear"));
    tick(60'000);
    QCOMPARE(bar.lblTempsRestant->text(), QStringLiteral("00:53:00"));
    terminal.toggleStartMenu();
    TfrmMenu &startMenu = *terminal.menu();
    QVERIFY(startMenu.btnGuardaSesio->isEnabled());
    QString confirmation;
    whenModalNamed(QStringLiteral("frmGuardarSesion_"), [&](QWidget *modal) {
        auto *dialog = static_cast<TfrmGuardarSesion_ *>(modal);
        dialog->txtUsr_->setText(QStringLiteral("marta"));
        dialog->MskPsw->setText(QStringLiteral("clau"));
        dialog->MskPsw1->setText(QStringLiteral("clau"));
        answerBalloon(&confirmation);
        QTimer::singleShot(0, dialog->btnAcceptar, &QPushButton::click);
    });
    startMenu.btnGuardaSesioClick();
    QVERIFY(confirmation.contains(QStringLiteral(" marta")));
    QCOMPARE(bar.lblTempsRestant->text(), QStringLiteral("00:00:00"));
    QCOMPARE(entriesOf(documents), QStringList());
    {
        LocalSessionStore store(sessionsFolder);
        const QList<SavedSession> saved = store.list().valueOr({});
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().remainingText, QStringLiteral("00:53:00"));
    }

    // Later the same customer recovers it: the time and the letter come back.
    QString recovered;
    whenModalNamed(QStringLiteral("frmRecuperarSesion"), [&](QWidget *modal) {
        auto *dialog = static_cast<TfrmRecuperarSesion *>(modal);
        dialog->txtUsr->setText(QStringLiteral("marta"));
        dialog->MskPsw->setText(QStringLiteral("clau"));
        answerBalloon(&recovered);
        QTimer::singleShot(0, dialog->btnAceptar, &QPushButton::click);
    });
    terminal.savedSessions()->openRecoverDialog();
    QCOMPARE(recovered, terminal.languageText(QStringLiteral("MsgBox_RecueprarSesion"), QStringLiteral("rs_3")));
    QCOMPARE(bar.lblTempsRestant->text(), QStringLiteral("00:53:00"));
    QCOMPARE(folder.read(QStringLiteral("home/documents/letter.txt")), QByteArray("dear"));

    // A program from the applications menu: its window shows on the display.
    if (!startMenu.isVisible()) {
        terminal.toggleStartMenu();
    }
    QTest::mouseClick(startMenu.BtnAplicacions, Qt::LeftButton);
    TfrmMenuAplicacions &applications = *terminal.menuAplicacions();
    WAIT_VERIFY(applications.isVisible());
    QPushButton *entry = nullptr;
    for (int i = 0; i < applications.entries().size(); ++i) {
        if (applications.entryButtons().value(i) &&
            applications.entryButtons().value(i)->text().trimmed() == QLatin1String("Notas")) {
            entry = applications.entryButtons().value(i);
        }
    }
    QVERIFY2(entry, "the applications menu shows the program");
    QTest::mouseClick(entry, Qt::LeftButton);
    WAIT_VERIFY(windowTitled(*windows, QStringLiteral("Notas")));
    const qint64 pid = windowTitled(*windows, QStringLiteral("Notas"))->pid;
    QVERIFY(pid > 0);
    auto endNotas = qScopeGuard([pid]() {
        endProcess(pid);
    });
    QVERIFY(!processGone(pid_t(pid)));
    QVERIFY(folder.write(QStringLiteral("home/desktop/notes.txt"), "to do"));

    // The time runs out: the program is ended, its window is gone, the folders are empty.
    tick(53 * 60'000 + 1000);
    QCOMPARE(bar.lblTempsRestant->text(), QStringLiteral("00:00:00"));
    WAIT_VERIFY(processGone(pid_t(pid)));
    WAIT_VERIFY(!windowTitled(*windows, QStringLiteral("Notas")));
    QCOMPARE(entriesOf(documents), QStringList());
    QCOMPARE(entriesOf(folder.desktopFolder()), QStringList());
    QVERIFY(QFileInfo(documents).isDir());
    // The private cupsd was kept, and the printed job was the only one.
    QVERIFY(cups.isRunning());
    QCOMPARE(cups.outputs(QStringLiteral("Q1")), QStringList{QStringLiteral("job-%1").arg(job)});
    const QStringList queueWide = cups.queueWideCommands();
    QVERIFY2(queueWide.isEmpty(), qPrintable(queueWide.join(QLatin1Char('\n'))));
}

QTEST_MAIN(CustomerStoryTest)
#include "tst_x11_customer_story.moc"
