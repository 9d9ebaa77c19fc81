// The allowed programs and window titles on a started terminal: the two console pages, the
// watches switched by the console and the lock-down, the retired watcher, and the process watch
// against real child processes.
#include "admin/Configuracio.h"
#include "admin/RestrictionStore.h"
#include "admin/Watches.h"
#include "admin/console/GeneralPage.h"
#include "admin/console/RestrictionsPage.h"
#include "app/Terminal.h"
#include "data/Database.h"
#include "kiosk/MenuPrincipal.h"
#include "menus/Localitzacio.h"
#include "support/Doubles.h"
#include "support/ModalHelper.h"
#include "support/TestFolder.h"
#include "support/WaitFor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>
#include <unistd.h>

using namespace tavolin;
using namespace tavolin::test;

namespace {

QString consoleMessage(const QString &key)
{
    return LanguageTexts(sourceDir() + QStringLiteral("/dist/idiomes/esp.ini"))
        .text(QStringLiteral("MsgBox_MenuConfiguracio"), key);
}

// Answers every balloon while it lives, with Yes where it asks, and keeps their texts.
class Balloons final : public QObject
{
public:
    Balloons()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != QLatin1String("Asistent")) {
                return;
            }
            if (auto *text = modal->findChild<QLabel *>(QStringLiteral("balloonText"))) {
                texts << text->text();
            }
            for (const char *name : {"btnYes", "btnOk"}) {
                if (auto *button = modal->findChild<QAbstractButton *>(QLatin1String(name))) {
                    button->click();
                    return;
                }
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

struct Rig
{
    // `watchEnds`: the process watch ends what it finds instead of only logging it.
    explicit Rig(const QByteArray &settings = {}, bool watchEnds = false)
    {
        QVERIFY(installDeliveredFiles(folder));
        if (watchEnds) {
            QByteArray platform = folder.read(QStringLiteral("controller/tavolin-platform.ini"));
            QVERIFY(platform.contains("watch=log"));
            QVERIFY(folder.write(
                QStringLiteral("controller/tavolin-platform.ini"), platform.replace("watch=log", "watch=end")));
        }
        QVERIFY(folder.write(QStringLiteral("controller/infoTavolin.ini"), "[settings]\r\n" + settings));
    }
    void start()
    {
        test = std::make_unique<TestPlatform>(folder);
        terminal = std::make_unique<Terminal>(folder.controllerFolder(), *test->platform);
        QCOMPARE(terminal->start(), Terminal::StartOutcome::Running);
        balloons.texts.clear(); // the coin acceptor of these tests has no device
    }

    TfrmConfiguracio &console() { return *terminal->configuracio(); }
    RestrictionsPage &page() { return console().restrictionsPage(); }
    WindowTitlesPage &titles() { return console().windowTitlesPage(); }
    QStringList gridColumn(QTableWidget *grid, int column)
    {
        QStringList values;
        for (int r = 0; r < grid->rowCount(); ++r) {
            values << grid->item(r, column)->text();
        }
        return values;
    }
    int rowOf(QTableWidget *grid, const QString &name) { return int(gridColumn(grid, 0).indexOf(name)); }

    Balloons balloons;
    TestFolder folder;
    std::unique_ptr<TestPlatform> test;
    std::unique_ptr<Terminal> terminal;
};

// Fills the restriction dialog and presses "&Aceptar", keeping what it showed first.
void answerRestriction(const QString &name, const QString &count, QStringList *shown = nullptr)
{
    whenModal([=](QWidget *dialog) {
        auto *nameField = dialog->findChild<QLineEdit *>(QStringLiteral("txtNomAplicacio"));
        auto *countField = dialog->findChild<QLineEdit *>(QStringLiteral("txtNumExecucions"));
        if (shown) {
            *shown = {nameField->text(), countField->text()};
        }
        nameField->setText(name);
        countField->setText(count);
        dialog->findChild<QPushButton *>(QStringLiteral("btnAceptar"))->click();
    });
}

} // namespace

class TestRestrictions : public QObject
{
    Q_OBJECT

private:
    QList<QProcess *> m_children;

    // A copy of sleep under `name` (a link would resolve to "sleep").
    QString program(const TestFolder &folder, const QString &name)
    {
        const QString path = folder.path() + QStringLiteral("/bin/") + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!QFile::exists(path) && !QFile::copy(QStringLiteral("/bin/sleep"), path)) {
            return {};
        }
        return path;
    }
    QProcess *start(const QString &path, const std::function<void()> &modifier = {})
    {
        auto *process = new QProcess(this);
        if (modifier) {
            process->setChildProcessModifier(modifier);
        }
        process->start(path, {QStringLiteral("60")});
        m_children.append(process);
        return process->waitForStarted() ? process : nullptr;
    }

private Q_SLOTS:
    void cleanup()
    {
        for (QProcess *process : std::as_const(m_children)) {
            process->kill();
            process->waitForFinished();
            delete process;
        }
        m_children.clear();
    }

    void consoleAndLockDownSwitchTheWatches_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("runAfterClosing");
        QTest::newRow("protected by default") << QByteArray() << true;
        QTest::newRow("protected") << QByteArray("proteccio=1\r\n") << true;
        QTest::newRow("unprotected") << QByteArray("proteccio=0\r\n") << false;
    }
    void consoleAndLockDownSwitchTheWatches()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, runAfterClosing);
        Rig rig(settings);
        rig.start();
        QCOMPARE(rig.console().watchesRunning(), runAfterClosing);
        QCOMPARE(rig.console().processWatch().MiraProcesos->interval(), 500);
        QCOMPARE(rig.console().windowWatch().TmTancaFinestres->interval(), 200);
        rig.console().FormShow();
        QVERIFY(!rig.console().processWatch().MiraProcesos->isActive());
        QVERIFY(!rig.console().windowWatch().TmTancaFinestres->isActive());
        rig.console().FormClose();
        QCOMPARE(rig.console().watchesRunning(), runAfterClosing);
    }

    // The seven names, the slide show and its helpers, the commands' programs; never a shell,
    // even though the test folder's restart command runs one.
    void alwaysAllowedOnThisTerminal()
    {
        Rig rig;
        rig.start();
        const programnames::ProgramList &allowed = rig.console().processWatch().alwaysAllowed();
        for (const char *name : {"tavolin", "fetchvane.exe", "controltavolin", "wscntfy", "pptview", "powerpnt",
                 "explorer", "libreoffice", "soffice", "oosplash", "soffice.bin", "echo"}) {
            QVERIFY2(allowed.contains(QLatin1String(name)), name);
        }
        for (const char *name : {"sh", "dash", "bash", "openbox"}) {
            QVERIFY2(!allowed.contains(QLatin1String(name)), name);
        }
    }

    void restrictionsPage()
    {
        Rig rig;
        rig.start();
        QTableWidget *grid = rig.page().DBGREstriccioAplicacions;
        rig.console().ArbreMenuChanging(2);
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Nombre del Ejecutable"));
        QVERIFY(rig.rowOf(grid, QStringLiteral("tavolin")) >= 0);
        QVERIFY(rig.rowOf(grid, QStringLiteral("pptview.exe")) >= 0);

        // A count that is no whole number stores nothing.
        const qsizetype rows = grid->rowCount();
        answerRestriction(QStringLiteral("vlc"), QStringLiteral("abc"));
        rig.page().btnAfegirClick();
        QCOMPARE(rig.balloons.texts, QStringList{consoleMessage(QStringLiteral("c_3"))});
        QCOMPARE(grid->rowCount(), rows);

        // A name with quotes is stored as typed.
        const QString quoted = QStringLiteral("it's \"mine\".exe");
        answerRestriction(quoted, QStringLiteral(" 3 "));
        rig.page().btnAfegirClick();
        const int added = rig.rowOf(grid, quoted);
        QVERIFY(added >= 0);
        QCOMPARE(grid->item(added, 1)->text(), QStringLiteral("3"));

        // Editing shows the row's values and changes that row alone.
        grid->selectRow(added);
        QStringList shown;
        answerRestriction(QStringLiteral("vlc"), QStringLiteral("2"), &shown);
        rig.page().btnEditarClick();
        QCOMPARE(shown, (QStringList{quoted, QStringLiteral("3")}));
        QCOMPARE(rig.rowOf(grid, quoted), -1);
        QCOMPARE(grid->item(rig.rowOf(grid, QStringLiteral("vlc")), 1)->text(), QStringLiteral("2"));

        // A failed edit says so and changes nothing; so does a name that is already there.
        rig.balloons.texts.clear();
        grid->selectRow(rig.rowOf(grid, QStringLiteral("vlc")));
        answerRestriction(QStringLiteral("vlc"), QStringLiteral("two"));
        rig.page().btnEditarClick();
        answerRestriction(QStringLiteral("TAVOLIN"), QStringLiteral("1"));
        rig.page().btnAfegirClick();
        QCOMPARE(rig.balloons.texts,
            (QStringList{consoleMessage(QStringLiteral("c_9")), consoleMessage(QStringLiteral("c_3"))}));
        QCOMPARE(grid->item(rig.rowOf(grid, QStringLiteral("vlc")), 1)->text(), QStringLiteral("2"));

        // Deleting asks first.
        rig.balloons.texts.clear();
        grid->selectRow(rig.rowOf(grid, QStringLiteral("vlc")));
        rig.page().btnTreureClick();
        QCOMPARE(rig.balloons.texts, QStringList{consoleMessage(QStringLiteral("c_8"))});
        QCOMPARE(rig.rowOf(grid, QStringLiteral("vlc")), -1);
        QCOMPARE(grid->rowCount(), rows);
    }

    void windowTitlesPage()
    {
        Rig rig;
        rig.start();
        QTableWidget *grid = rig.titles().DBGCaptions;
        rig.console().ArbreMenuChanging(10);
        QCOMPARE(grid->rowCount(), 0);

        // Every letter becomes lower case as it is typed.
        whenModal([](QWidget *dialog) {
            auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("txtCaption"));
            QTest::keyClicks(field, QStringLiteral("Registro ÉDIT"));
            QCOMPARE(field->text(), QStringLiteral("registro édit"));
            dialog->findChild<QPushButton *>(QStringLiteral("btnAceptar"))->click();
        });
        rig.titles().btnAfegirCaptionClick();
        QCOMPARE(rig.gridColumn(grid, 0), QStringList{QStringLiteral("registro édit")});

        grid->selectRow(0);
        whenModal([](QWidget *dialog) {
            auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("txtCaption"));
            QCOMPARE(field->text(), QStringLiteral("registro édit"));
            field->setText(QStringLiteral("o'brien"));
            dialog->findChild<QPushButton *>(QStringLiteral("btnAceptar"))->click();
        });
        rig.titles().btnEditarCaptionClick();
        QCOMPARE(rig.gridColumn(grid, 0), QStringList{QStringLiteral("o'brien")});

        grid->selectRow(0);
        rig.titles().btnEliminarCaptionClick();
        QCOMPARE(rig.balloons.texts, QStringList{consoleMessage(QStringLiteral("c_18"))});
        QCOMPARE(grid->rowCount(), 0);
    }

    void pagesWithoutADatabase()
    {
        Rig rig;
        rig.start();
        // The page follows the database folder field, which now names a folder without data.mdb.
        rig.console().general().dirRuta->setText(rig.folder.path() + QStringLiteral("/nowhere/"));
        rig.console().ArbreMenuChanging(2);
        rig.console().ArbreMenuChanging(10);
        QCOMPARE(rig.balloons.texts,
            (QStringList{consoleMessage(QStringLiteral("c_4")), consoleMessage(QStringLiteral("c_7"))}));
        QCOMPARE(rig.page().DBGREstriccioAplicacions->rowCount(), 0);
    }

    void removesTheRetiredWatcher()
    {
        Rig rig;
        {
            Database db;
            QVERIFY(db.open(rig.folder.controllerFolder() + QStringLiteral("/BD/data.mdb")).ok());
            QVERIFY(db.exec(QStringLiteral("INSERT INTO Aplicacions (Aplicacio, MaxExe) VALUES ('prjVigilo.exe', 1)"))
                        .ok());
        }
        QVERIFY(rig.folder.write(QStringLiteral("controller/prjvigilo.exe"), "old"));
        QVERIFY(rig.folder.write(QStringLiteral("prjvigilo.exe"), "not ours"));
        rig.start();
        QVERIFY(!QFile::exists(rig.folder.path() + QStringLiteral("/controller/prjvigilo.exe")));
        QVERIFY(QFile::exists(rig.folder.path() + QStringLiteral("/prjvigilo.exe")));
        rig.console().ArbreMenuChanging(2);
        QCOMPARE(rig.rowOf(rig.page().DBGREstriccioAplicacions, QStringLiteral("prjVigilo.exe")), -1);
    }

    void processWatchEndsRealPrograms()
    {
        Rig rig({}, true);
        rig.start();
        rig.console().switchWatches(false); // the test runs the passes itself
        RestrictionStore &store = rig.console().restrictionStore();
        QVERIFY(store.addProgram(QStringLiteral("Triple"), QStringLiteral("2")).ok());
        QVERIFY(store.addProgram(QStringLiteral("listed"), QStringLiteral("0")).ok());

        auto *bar = rig.terminal->menuPrincipal();
        QProcess *allowed = start(program(rig.folder, QStringLiteral("pptview")));
        QProcess *listed = start(program(rig.folder, QStringLiteral("listed")));
        QProcess *stranger = start(program(rig.folder, QStringLiteral("stranger")));
        QList<QProcess *> triple;
        for (int i = 0; i < 3; ++i) {
            triple << start(program(rig.folder, QStringLiteral("triple")));
            QTest::qWait(20); // distinct start times
        }
        // Outside the scope: another user's process, named like nothing allowed.
        QProcess *outside = start(QStringLiteral("/bin/sleep"), [] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(1);
            }
        });
        QVERIFY(allowed && listed && stranger && triple.size() == 3 && outside);

        // With credit: a program without a row goes, and the youngest of three copies.
        bar->setRemainingTime(600000);
        rig.console().processWatch().MiraProcesosTimer();
        QVERIFY(stranger->waitForFinished(ProcessWaitMsecs));
        QVERIFY(triple.at(2)->waitForFinished(ProcessWaitMsecs));
        QCOMPARE(rig.console().processWatch().lastEnded(), 2);
        rig.console().processWatch().MiraProcesosTimer();
        QCOMPARE(rig.console().processWatch().lastEnded(), 0);
        for (QProcess *p : {allowed, listed, triple.at(0), triple.at(1), outside}) {
            QCOMPARE(p->state(), QProcess::Running);
        }

        // Without credit only the always-allowed names stay, and the other user's process.
        bar->setRemainingTime(0);
        rig.console().processWatch().MiraProcesosTimer();
        QVERIFY(listed->waitForFinished(ProcessWaitMsecs));
        QVERIFY(triple.at(0)->waitForFinished(ProcessWaitMsecs));
        QVERIFY(triple.at(1)->waitForFinished(ProcessWaitMsecs));
        QCOMPARE(allowed->state(), QProcess::Running);
        QCOMPARE(outside->state(), QProcess::Running);
    }

    void onlyLogsWhenToldTo()
    {
        Rig rig;
        rig.start();
        rig.console().switchWatches(false);
        QProcess *stranger = start(program(rig.folder, QStringLiteral("stranger")));
        QVERIFY(stranger);
        rig.console().processWatch().MiraProcesosTimer();
        QCOMPARE(rig.console().processWatch().lastEnded(), 1);
        QVERIFY(!stranger->waitForFinished(300));
    }
};

QTEST_MAIN(TestRestrictions)
#include "tst_restrictions.moc"
