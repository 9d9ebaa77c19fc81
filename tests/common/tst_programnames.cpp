// How running programs are named and matched against a list of names.
#include "common/ProgramNames.h"

#include <QTest>

using namespace tavolin;
using namespace tavolin::programnames;

class TestProgramNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scriptNames_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("name");
        const auto args = [](const char *line) {
            return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        };
        QTest::newRow("not an interpreter") << "xdg-open" << args("/home/k/doc.pdf") << "xdg-open";
        QTest::newRow("shell script by path") << "bash" << args("/opt/kiosk/watchdog.sh") << "watchdog.sh";
        QTest::newRow("shell options before the script") << "sh" << args("-e -x ./run-me") << "run-me";
        QTest::newRow("shell option taking a value") << "bash" << args("-o pipefail guard.sh") << "guard.sh";
        QTest::newRow("shell plus option taking a value") << "bash" << args("+O extglob guard.sh") << "guard.sh";
        QTest::newRow("shell long option taking a value") << "bash" << args("--rcfile /etc/rc guard.sh") << "guard.sh";
        QTest::newRow("shell command line has no script") << "bash" << args("-c xdg-open x") << "bash";
        QTest::newRow("shell cluster holding c") << "dash" << args("-ec true") << "dash";
        QTest::newRow("shell from standard input") << "sh" << args("-s") << "sh";
        QTest::newRow("no arguments at all") << "sh" << QStringList() << "sh";
        QTest::newRow("end of options") << "bash" << args("-- -odd-name.sh") << "-odd-name.sh";
        QTest::newRow("python script") << "python3" << args("-u /usr/bin/updater.py --now") << "updater.py";
        QTest::newRow("python with a version suffix") << "python3.11" << args("tool.py") << "tool.py";
        QTest::newRow("python option taking a value") << "python3" << args("-W ignore tool.py") << "tool.py";
        QTest::newRow("python attached value") << "python3" << args("-Wignore tool.py") << "tool.py";
        QTest::newRow("python module has no script") << "python3" << args("-m http.server") << "python3";
        QTest::newRow("python command has no script") << "python3" << args("-c print(1)") << "python3";
        QTest::newRow("python from standard input") << "python3" << args("- x.py") << "python3";
        QTest::newRow("perl expression") << "perl" << args("-e 1 x.pl") << "perl";
        QTest::newRow("perl script") << "perl" << args("-w /usr/bin/helper") << "helper";
        QTest::newRow("node eval") << "node" << args("--eval=1 a.js") << "node";
        QTest::newRow("node require") << "nodejs" << args("--require ./hook.js app.js") << "app.js";
        QTest::newRow("php file option") << "php" << args("-f /srv/job.php") << "job.php";
        QTest::newRow("php code") << "php" << args("-r echo; x.php") << "php";
        QTest::newRow("interpreter-like name is not one") << "shred" << args("file") << "shred";
        QTest::newRow("interpreter prefix without a version") << "pythonista" << args("app.py") << "pythonista";
    }
    void scriptNames()
    {
        QFETCH(QString, executable);
        QFETCH(QStringList, arguments);
        QFETCH(QString, name);
        QCOMPARE(programName(executable, arguments, defaultInterpreters()), name);
    }

    void configuredInterpreters()
    {
        // Only the configured interpreters name a program by its script.
        QCOMPARE(programName(QStringLiteral("bash"), {QStringLiteral("x.sh")}, {QStringLiteral("python3")}),
            QStringLiteral("bash"));
        QCOMPARE(programName(QStringLiteral("wish8.6"), {QStringLiteral("ui.tcl")}, {QStringLiteral("wish")}),
            QStringLiteral("ui.tcl"));
    }

    void matching_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same name") << "xdg-open" << false << "xdg-open" << true;
        QTest::newRow("list in capitals") << "firefox-esr" << false << "FireFox-ESR" << true;
        QTest::newRow("list with .exe") << "explorer" << false << "Explorer.EXE" << true;
        QTest::newRow("process with .exe") << "tavolin.exe" << false << "tavolin" << true;
        QTest::newRow("prefix of an uncut name") << "xdg" << false << "xdg-open" << false;
        QTest::newRow("cut name, long listed name") << "gnome-session-b" << true << "gnome-session-binary" << true;
        QTest::newRow("cut name, other continuation")
            << "gnome-session-b" << true << "gnome-session-binary-helper" << true;
        QTest::newRow("cut name, listed name differs early")
            << "gnome-session-b" << true << "gnome-settings-daemon" << false;
        QTest::newRow("cut name, shorter listed name") << "gnome-session-b" << true << "gnome-session" << false;
        QTest::newRow("cut name in another case") << "Pipewire-Media-" << true << "pipewire-media-session" << true;
        QTest::newRow("cut inside a character") << QString::fromUtf8("aaaaaaaaaaaaaa\xEF\xBF\xBD") << true
                                                << QString::fromUtf8("aaaaaaaaaaaaaa\xC3\xA9t") << true;
        QTest::newRow("empty name never matches") << "" << true << "anything" << false;
    }
    void matching()
    {
        QFETCH(QString, name);
        QFETCH(bool, cut);
        QFETCH(QString, listed);
        QFETCH(bool, matches);
        QCOMPARE(names(name, cut, listed), matches);
        QCOMPARE(ProgramList({listed}).contains(name, cut), matches);
    }

    void listIgnoresBlanksAndDuplicates()
    {
        ProgramList list({QStringLiteral(" openbox "), QStringLiteral("OpenBox.exe"), QString()});
        QCOMPARE(list.names(), QStringList{QStringLiteral("openbox")});
        QVERIFY(list.contains(QStringLiteral("openbox")));
        QVERIFY(!ProgramList().contains(QStringLiteral("openbox")));
    }
};

QTEST_GUILESS_MAIN(TestProgramNames)
#include "tst_programnames.moc"
