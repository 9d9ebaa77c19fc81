/*
 * Runs a whole customer hour against a terminal that cmake has installed into a temporary folder,
 * and checks each effect through the real display, shell, print server and process table. start()
 * prepares the folder: the install, a private print server with queue Q1, the browser script, a
 * copy of the window client, the coin line, the settings and an applications-menu row. It then
 * builds the platform from real Linux parts around the fake clock, starts the Terminal and shows
 * its bar with the bar's own timers stopped. Time moves only through tick() and spend(), which
 * advance the fake clock and call the bar's timer handler directly, so the remaining-time labels
 * can be compared exactly. m_visits, m_jobs and the browser log carry over from one visit to the
 * next, so later visits are checked against what earlier visits left.
 */
#include "support/CustomerVisits.h"

#include "app/Terminal.h"
#include "data/Database.h"
#include "kiosk/ControlImpresio.h"
#include "kiosk/Menu.h"
#include "kiosk/MenuPrincipal.h"
#include "menus/MenuAplicacions.h"
#include "menus/MenuDeFons.h"
#include "platform/linux/CupsPrintSpooler.h"
#include "platform/linux/LinuxShell.h"
#include "platform/linux/LinuxSystem.h"
#include "platform/linux/X11WindowSystem.h"
#include "sessions/GuardarSesion.h"
#include "sessions/RecuperarSesion.h"
#include "support/Processes.h"
#include "tests/sessions/SessionsRig.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>

namespace tavolin::test {

namespace {

// Installs the build into the folder's controller folder as an operator's `cmake --install`
// does. DESTDIR keeps every destination, absolute ones too, inside the folder.
bool installBuild(const QString &cmake, const TestFolder &folder, QString *output)
{
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), folder.path());
    install.setProcessEnvironment(environment);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(
        cmake, {QStringLiteral("--install"), buildDir(), QStringLiteral("--prefix"), QStringLiteral("/controller")});
    // A timeout leaves done false, so the install counts as failed; the merged output is still
    // handed back so the message shows how far cmake got.
    const bool done = install.waitForFinished(ProcessWaitMsecs);
    *output = QString::fromLocal8Bit(install.readAll());
    return done && install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0;
}

// Makes the parent folders, writes the text and marks the file owner read, write and execute so
// the shell can run it; a short write or any failed step gives false.
bool writeProgram(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() &&
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Gives the first visible top-level window whose title matches exactly; a hidden window with that
// title is passed over, so a window that is still unmapping counts as gone.
std::optional<TopLevelWindow> windowTitled(const WindowSystem &windows, const QString &title)
{
    for (const TopLevelWindow &window : windows.topLevelWindows()) {
        if (window.title == title && window.visible) {
            return window;
        }
    }
    return std::nullopt;
}

// Hidden files are listed and dot entries are not, so an empty list means an empty folder; a
// missing folder also lists empty, which is why the visit separately checks that the documents
// folder still exists.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Formats any value QDebug can print for a compare failure; trimmed() drops the spacing QDebug
// adds around items.
template<typename T>
QString describe(const T &value)
{
    QString text;
    QDebug(&text) << value;
    return text.trimmed();
}

} // namespace

// The first check of a visit that fails ends it with its line and what was expected.
#define VISIT_FAIL(what) return QStringLiteral("visit %1, line %2: %3").arg(m_visits).arg(__LINE__).arg(what)
// Each macro is wrapped in do/while(false) so it acts as one statement, and a failure returns its
// text from visit() at once.
#define VISIT_CHECK(condition)                                                                                         \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            VISIT_FAIL(QStringLiteral(#condition));                                                                    \
        }                                                                                                              \
    } while (false)
#define VISIT_CHECK2(condition, detail)                                                                                \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            VISIT_FAIL(QStringLiteral(#condition ": ") + (detail));                                                    \
        }                                                                                                              \
    } while (false)
// Each side is evaluated once into a local, so a slow or changing call such as a window listing is
// not repeated when the message is built.
#define VISIT_COMPARE(actual, expected)                                                                                \
    do {                                                                                                               \
        const auto actual_ = (actual);                                                                                 \
        const auto expected_ = (expected);                                                                             \
        if (!(actual_ == expected_)) {                                                                                 \
            VISIT_FAIL(QStringLiteral(#actual " is %1, expected %2").arg(describe(actual_), describe(expected_)));     \
        }                                                                                                              \
    } while (false)
// Polls the condition through waitUntil for up to ProcessWaitMsecs; the failure text adds
// waitUntil's own account of the wait.
#define VISIT_WAIT(condition)                                                                                          \
    do {                                                                                                               \
        const WaitOutcome waited_ = waitUntil(                                                                         \
            [&]() -> bool {                                                                                            \
                return bool(condition);                                                                                \
            },                                                                                                         \
            ProcessWaitMsecs);                                                                                         \
        if (!waited_.done) {                                                                                           \
            VISIT_FAIL(QStringLiteral(#condition ": ") + waited_.describe(ProcessWaitMsecs));                          \
        }                                                                                                              \
    } while (false)

// m_acceptor's path comes from m_folder, which works because m_folder is declared before
// m_acceptor and so is built first.
CustomerVisits::CustomerVisits(QString cmake, QString windowClient)
    : m_cmake(std::move(cmake))
    , m_windowClient(std::move(windowClient))
    , m_acceptor(m_folder.filePath(QStringLiteral("coin-acceptor")))
{ }

// The terminal ends its program and is destroyed before the leftover customer program is ended;
// m_programPid is zeroed when a visit checks that the program is gone.
CustomerVisits::~CustomerVisits()
{
    if (m_terminal) {
        m_terminal->endProgram();
    }
    m_terminal.reset();
    // A visit that failed half-way may leave its program behind.
    endProcess(m_programPid);
}

QString CustomerVisits::start()
{
    // The install must come first, because the platform reads the controller folder's files that
    // it lays down.
    if (const QString failed = prepareInstalledFolder(); !failed.isEmpty()) {
        return failed;
    }
    // The Linux parts a customer meets; the clock is the caller's, so the session's minutes are
    // exact.
    m_test = std::make_unique<TestPlatform>(m_folder);
    Platform &platform = *m_test->platform;
    platform.shell = std::make_unique<LinuxShell>();
    // TestPlatform built its system on the recording shell, which the line above destroyed, so the
    // system is built again on the real shell; m_test->shell is not the platform's shell from here
    // on.
    platform.system = std::make_unique<LinuxSystem>(platform.config, *platform.shell);
    auto opened = X11WindowSystem::open();
    if (!opened) {
        return opened.error();
    }
    // The raw pointer is taken before ownership moves into the platform; it stays valid for as
    // long as m_test holds the platform.
    m_windows = opened.value().get();
    platform.windows = std::move(opened.value());
    // The spooler talks to the private server and polls every 100 ms, retrying after 200 ms, so
    // the wait for print charging stays short.
    CupsPrintSpooler::Options print;
    print.server = m_cups.server();
    print.pollMsecs = 100;
    print.retryMsecs = 200;
    platform.spooler = std::make_unique<CupsPrintSpooler>(print);

    m_terminal = std::make_unique<Terminal>(m_folder.controllerFolder(), platform);
    if (m_terminal->start() != Terminal::StartOutcome::Running) {
        return QStringLiteral("the terminal did not start");
    }
    TfrmMenuPrincipal &bar = *m_terminal->menuPrincipal();
    // With both bar timers stopped, only tick() moves the session, so each visit sees the same
    // minutes whatever the test machine's speed.
    bar.TmHora->stop();
    bar.TmHoraDiaria->stop();
    bar.show();
    if (!QTest::qWaitForWindowExposed(&bar, ProcessWaitMsecs)) {
        return QStringLiteral("the bar was not shown");
    }
    return {};
}

QString CustomerVisits::prepareInstalledFolder()
{
    if (!m_folder.isValid()) {
        return QStringLiteral("no temporary folder");
    }
    // The folder's platform file keeps the kiosk's outside effects inside the tree; the
    // installed one (all defaults) is replaced by it once the install is done.
    const QString platformFile = QStringLiteral("controller/tavolin-platform.ini");
    // Read before the install, because the install overwrites this file with the defaults.
    QString platform = QString::fromUtf8(m_folder.read(platformFile));
    QString installLog;
    if (!installBuild(m_cmake, m_folder, &installLog)) {
        return QStringLiteral("the install failed: ") + installLog;
    }
    const QString controller = m_folder.controllerFolder();
    // A successful cmake run is not enough: the program and the database must both be in the
    // installed tree.
    if (!QFileInfo(controller + QStringLiteral("/tavolin")).isExecutable() ||
        !QFileInfo::exists(controller + QStringLiteral("/BD/data.mdb"))) {
        return QStringLiteral("the install holds no program or no databases");
    }
    if (!m_cups.start() || !m_cups.addQueue(QStringLiteral("Q1"))) {
        return QStringLiteral("the print server: ") + m_cups.error();
    }

    // The stand-in browser writes down the page it was given.
    const QString browser = m_folder.filePath(QStringLiteral("bin/browser"));
    // The script appends its first argument and a newline to browser.log, so the log gains one
    // line for each link opened.
    if (!writeProgram(browser,
            "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + m_folder.filePath(QStringLiteral("browser.log")).toUtf8() +
                "'\n")) {
        return QStringLiteral("cannot write the browser");
    }
    // The customer's program is an X client with one window.
    const QString program = m_folder.filePath(QStringLiteral("bin/notas"));
    // QFile::copy does not overwrite an existing file, so this preparation works only once per
    // folder.
    if (!QFile::copy(m_windowClient, program)) {
        return QStringLiteral("cannot copy the window client ") + m_windowClient;
    }

    if (!m_acceptor.plugIn()) {
        return QStringLiteral("cannot open the coin line");
    }
    // MultilineOption lets ^ and $ match each line, so only the COM1 line is replaced, with the
    // pseudo-terminal's device, and the coin arrives on the terminal's serial line.
    platform.replace(QRegularExpression(QStringLiteral("^COM1=.*$"), QRegularExpression::MultilineOption),
        QStringLiteral("COM1=") + m_acceptor.devicePath());
    // The private cupsd is the caller's child: it stays at the session end, as the session's own
    // programs do on a terminal.
    platform.replace(QStringLiteral("[process]\n"), QStringLiteral("[process]\nkeep=cupsd\n"));
    // The browser entry keeps the literal %1 after the script path.
    platform += QStringLiteral("[programs]\nbrowser=") + browser + QStringLiteral(" %1\n");
    // The trailing slash is kept; the same folder goes into the settings file and is opened again
    // by LocalSessionStore during each visit.
    m_sessionsFolder = controller + QStringLiteral("/BD/");
    if (!m_folder.write(platformFile, platform.toUtf8()) ||
        !m_folder.write(QStringLiteral("controller/infoTavolin.ini"),
            "[settings]\r\ndura=30\r\nproteccio=1\r\nrestaimpresio=2\r\ndirsesionsguardades=" +
                m_sessionsFolder.toUtf8() + "\r\n")) {
        return QStringLiteral("cannot write the settings");
    }
    Database db;
    if (!db.open(controller + QStringLiteral("/BD/data.mdb"))) {
        return QStringLiteral("cannot open the installed data.mdb");
    }
    // Only the delivered columns: start-up adds the others.
    const Status added =
        db.exec(QStringLiteral("INSERT INTO AplicacionsMenu (NomAplicacio, NomExe, Imatge) VALUES ('Notas', ?, '')"),
            QVariantList{QString(program + QStringLiteral(" polite:Notas"))});
    // An empty text means the row was added; otherwise the database's own error is returned.
    return added ? QString() : added.error();
}

// The timer handler is called directly because start() stopped its timer; processEvents then runs
// queued work such as modal handlers and notices of ended processes.
void CustomerVisits::tick(qint64 msecs)
{
    m_test->clock->advance(msecs);
    m_terminal->menuPrincipal()->TmHoraTimer();
    QCoreApplication::processEvents();
}

// Splits the span into ticks, the last one taking the remainder: 60000 ms in 25000 ms ticks gives
// 25000, 25000 and 10000. A tick size of zero or less gives one tick of the whole span, even a
// tick of zero ms; a span of zero with positive ticks gives no tick at all.
void CustomerVisits::spend(qint64 msecs, qint64 tickMsecs)
{
    if (tickMsecs <= 0) {
        tick(msecs);
        return;
    }
    for (qint64 left = msecs; left > 0; left -= tickMsecs) {
        tick(std::min(left, tickMsecs));
    }
}

QString CustomerVisits::visit(qint64 tickMsecs)
{
    // Counted first, so failure texts and the browser-log line count use this visit's number.
    ++m_visits;
    Terminal &terminal = *m_terminal;
    TfrmMenuPrincipal &bar = *terminal.menuPrincipal();

    // A coin: an hour on the bar.
    VISIT_CHECK(m_acceptor.send("A0120B"));
    tick(1000);
    VISIT_COMPARE(bar.lblTempsRestant->text(), QStringLiteral("01:00:00"));
    VISIT_COMPARE(bar.SesioOberta, -1);

    // A link of the background menu opens in the browser.
    TfrmMenudeFons &background = *terminal.menudeFons();
    background.show();
    VISIT_CHECK(QTest::qWaitForWindowExposed(&background, ProcessWaitMsecs));
    background.groupClick(1);
    VISIT_CHECK(background.btnSub[1]->isEnabled());
    const QString link = background.link(2);
    VISIT_CHECK(!link.isEmpty());
    QTest::mouseClick(background.btnSub[1], Qt::LeftButton);
    // The log holds one line per visit so far, so this holds only if each visit opens exactly one
    // link.
    VISIT_WAIT(m_folder.read(QStringLiteral("browser.log")).count('\n') == m_visits);
    VISIT_CHECK(QString::fromUtf8(m_folder.read(QStringLiteral("browser.log"))).endsWith(link + QLatin1Char('\n')));

    // A print of three pages at two minutes a page, accepted in the balloon.
    whenModalNamed(QStringLiteral("Asistent"), [](QWidget *balloon) {
        if (auto *yes = balloon->findChild<QPushButton *>(QStringLiteral("btnYes"))) {
            yes->click();
        }
    });
    const QByteArray document = makePdf(3);
    const int job = m_cups.submitData(QStringLiteral("Q1"), document, QStringLiteral("letter.pdf"));
    VISIT_CHECK(job > 0);
    // Every job is kept across visits for the check that each job printed once.
    m_jobs.append(job);
    VISIT_WAIT(bar.printCharging()->ImpresioPendent == -1);
    // Called by hand once the pending print is cleared, for the same reason as the stopped hour
    // timers.
    bar.TmImpresioTimer();
    // The hour less three pages at two minutes each: 60 − 6 = 54 minutes.
    VISIT_COMPARE(bar.lblTempsRestant->text(), QStringLiteral("00:54:00"));
    VISIT_WAIT(m_cups.output(QStringLiteral("Q1"), job) == document);
    VISIT_WAIT(m_cups.jobState(QStringLiteral("Q1"), job) == QStringLiteral("completed"));

    // The customer saves the session from the start menu, with a letter in the documents.
    const QString documents = m_folder.documentsFolder();
    VISIT_CHECK(m_folder.write(QStringLiteral("home/documents/letter.txt"), "dear"));
    // One more minute: 54:00 becomes 53:00, the time the saved session must record.
    spend(60'000, tickMsecs);
    VISIT_COMPARE(bar.lblTempsRestant->text(), QStringLiteral("00:53:00"));
    TfrmMenu &startMenu = *terminal.menu();
    // Toggled only when hidden, since toggling a visible menu would close it.
    if (!startMenu.isVisible()) {
        terminal.toggleStartMenu();
    }
    VISIT_CHECK(startMenu.btnGuardaSesio->isEnabled());
    QString confirmation;
    // The handler fills the name and the password twice and arms the balloon answer; the click
    // goes through a zero-delay timer so it runs inside the dialog's own modal loop after the
    // handler returns.
    whenModalNamed(QStringLiteral("frmGuardarSesion_"), [&](QWidget *modal) {
        auto *dialog = static_cast<TfrmGuardarSesion_ *>(modal);
        dialog->txtUsr_->setText(QStringLiteral("marta"));
        dialog->MskPsw->setText(QStringLiteral("clau"));
        dialog->MskPsw1->setText(QStringLiteral("clau"));
        answerBalloon(&confirmation);
        QTimer::singleShot(0, dialog->btnAcceptar, &QPushButton::click);
    });
    startMenu.btnGuardaSesioClick();
    VISIT_CHECK2(confirmation.contains(QStringLiteral(" marta")), confirmation);
    // Saving ends the session: the time drops to zero and the documents folder is emptied.
    VISIT_COMPARE(bar.lblTempsRestant->text(), QStringLiteral("00:00:00"));
    VISIT_COMPARE(entriesOf(documents), QStringList());
    {
        // Scoped so the store is closed before the recovery reads the same folder.
        LocalSessionStore store(m_sessionsFolder);
        const QList<SavedSession> saved = store.list().valueOr({});
        // One saved session is expected on every visit, not one per visit so far, so the previous
        // visit's session must no longer be in the store.
        VISIT_COMPARE(saved.size(), qsizetype(1));
        VISIT_COMPARE(saved.first().remainingText, QStringLiteral("00:53:00"));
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
    // The recovery's balloon text must be the language file's text for the recovered session.
    VISIT_COMPARE(recovered, terminal.languageText(QStringLiteral("MsgBox_RecueprarSesion"), QStringLiteral("rs_3")));
    VISIT_COMPARE(bar.lblTempsRestant->text(), QStringLiteral("00:53:00"));
    VISIT_COMPARE(m_folder.read(QStringLiteral("home/documents/letter.txt")), QByteArray("dear"));

    // A program from the applications menu: its window shows on the display.
    if (!startMenu.isVisible()) {
        terminal.toggleStartMenu();
    }
    QTest::mouseClick(startMenu.BtnAplicacions, Qt::LeftButton);
    TfrmMenuAplicacions &applications = *terminal.menuAplicacions();
    VISIT_WAIT(applications.isVisible());
    QPushButton *entry = nullptr;
    // If more than one button reads Notas, the last one found is used.
    for (QPushButton *button : applications.entryButtons()) {
        if (button && button->text().trimmed() == QLatin1String("Notas")) {
            entry = button;
        }
    }
    VISIT_CHECK2(entry, QStringLiteral("the applications menu shows the program"));
    QTest::mouseClick(entry, Qt::LeftButton);
    VISIT_WAIT(windowTitled(*m_windows, QStringLiteral("Notas")));
    // The pid comes from the window itself, so it is the process that owns the Notas window.
    m_programPid = windowTitled(*m_windows, QStringLiteral("Notas"))->pid;
    VISIT_CHECK(m_programPid > 0);
    VISIT_CHECK(!processGone(pid_t(m_programPid)));
    VISIT_CHECK(m_folder.write(QStringLiteral("home/desktop/notes.txt"), "to do"));

    // At one minute left the customer reads the warning (the balloon waits inside the tick).
    spend(52 * 60'000 - 1000, tickMsecs);
    VISIT_COMPARE(bar.lblTempsRestant->text(), QStringLiteral("00:01:01"));
    QString warning;
    // Armed before the tick because the warning balloon is shown and answered inside that tick.
    answerBalloon(&warning);
    tick(2000);
    VISIT_COMPARE(warning, bar.message(QStringLiteral("mp_13")));

    // The time runs out: the program is ended, its window is gone, the folders are empty.
    spend(60'000, tickMsecs);
    VISIT_COMPARE(bar.lblTempsRestant->text(), QStringLiteral("00:00:00"));
    VISIT_WAIT(processGone(pid_t(m_programPid)));
    // Zeroed once the program is gone, so the destructor has nothing left to end.
    m_programPid = 0;
    VISIT_WAIT(!windowTitled(*m_windows, QStringLiteral("Notas")));
    VISIT_COMPARE(entriesOf(documents), QStringList());
    VISIT_COMPARE(entriesOf(m_folder.desktopFolder()), QStringList());
    // The folder is emptied but must still exist, since an empty listing alone would also pass for
    // a removed folder.
    VISIT_CHECK(QFileInfo(documents).isDir());
    // The private cupsd was kept, and every job was printed once.
    VISIT_CHECK(m_cups.isRunning());
    QStringList printed;
    // Sorted on both sides because the server lists its outputs in its own order; each job must
    // appear once and nothing else may be printed.
    for (int each : std::as_const(m_jobs)) {
        printed.append(QStringLiteral("job-%1").arg(each));
    }
    QStringList outputs = m_cups.outputs(QStringLiteral("Q1"));
    outputs.sort();
    printed.sort();
    VISIT_COMPARE(outputs, printed);
    const QStringList queueWide = m_cups.queueWideCommands();
    // The detail lists any queue-wide commands the server saw, so the failure text shows them.
    VISIT_CHECK2(queueWide.isEmpty(), queueWide.join(QLatin1Char('\n')));
    return {};
}

} // namespace tavolin::test
