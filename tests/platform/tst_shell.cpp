/*
 * Tests the command-line expansion used by LinuxShell and two of its launch calls.
 * expandCommandLine splits a line into words with shell-like quoting and escapes, but without
 * globbing or variables. It substitutes %N arguments and lettered placeholders whole into the word
 * they stand in. commandUsesPlaceholder tells whether a letter is used outside quotes and escapes,
 * and joinCommandLine quotes words so that expanding them again gives them back unchanged. The
 * last tests start a detached command in a working folder and check the calls that must fail.
 */
#include "platform/linux/LinuxShell.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavolin;

namespace {

// Returns an empty string when the file cannot be read. Trimming drops the newline pwd writes.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().trimmed()) : QString();
}

} // namespace

class TestShell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void expandsCommandLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("words");

        const QStringList none;
        // Arguments are substituted after the line is split, so blanks inside an argument never
        // split it.
        QTest::newRow("argument with blanks stays one word")
            << QStringLiteral("x-www-browser %1") << QStringList{QStringLiteral("http://a b/c")}
            << QStringList{QStringLiteral("x-www-browser"), QStringLiteral("http://a b/c")};
        // Quotes, semicolons and blanks in an argument stay inside one word and are never parsed.
        QTest::newRow("argument cannot add words or quotes")
            << QStringLiteral("xdg-open %1") << QStringList{QStringLiteral("a' \"b\" ; rm -rf x")}
            << QStringList{QStringLiteral("xdg-open"), QStringLiteral("a' \"b\" ; rm -rf x")};
        // An unquoted placeholder with no argument vanishes with its word: five words in the line,
        // four out.
        QTest::newRow("missing %2 disappears")
            << QStringLiteral("mount %1 %2 -o ro") << QStringList{QStringLiteral("/mnt/s")}
            << QStringList{
                   QStringLiteral("mount"), QStringLiteral("/mnt/s"), QStringLiteral("-o"), QStringLiteral("ro")};
        // In quotes, the same missing argument leaves an empty word in its place.
        QTest::newRow("quoted missing argument stays empty")
            << QStringLiteral("prog \"%2\" end") << none
            << QStringList{QStringLiteral("prog"), QString(), QStringLiteral("end")};
        // "%1/sub dir" in double quotes becomes "a b/sub dir", with the argument joined to the
        // text around it.
        QTest::newRow("placeholder inside a word")
            << QStringLiteral("prog --file=%1 \"%1/sub dir\"") << QStringList{QStringLiteral("a b")}
            << QStringList{QStringLiteral("prog"), QStringLiteral("--file=a b"), QStringLiteral("a b/sub dir")};
        // Inside single quotes, %1, $HOME and double quotes stay as they are; only the final
        // unquoted %1 becomes "v".
        QTest::newRow("single quotes are literal")
            << QStringLiteral("sh -c 'echo \"%1\" $HOME' sh %1") << QStringList{QStringLiteral("v")}
            << QStringList{QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo \"%1\" $HOME"),
                   QStringLiteral("sh"), QStringLiteral("v")};
        QTest::newRow("escapes") << QStringLiteral("prog a\\ b \"q\\\"uote\\\\\" c\\d") << none
                                 << QStringList{QStringLiteral("prog"), QStringLiteral("a b"),
                                        QStringLiteral("q\"uote\\"), QStringLiteral("cd")};
        QTest::newRow("no globbing, no variables")
            << QStringLiteral("ls *.txt $HOME ~") << none
            << QStringList{QStringLiteral("ls"), QStringLiteral("*.txt"), QStringLiteral("$HOME"), QStringLiteral("~")};
        // "%%" gives one "%", while "%0" and a trailing "%" stay as written.
        QTest::newRow("percent signs") << QStringLiteral("prog 100%% %0 50%") << QStringList{QStringLiteral("x")}
                                       << QStringList{QStringLiteral("prog"), QStringLiteral("100%"),
                                              QStringLiteral("%0"), QStringLiteral("50%")};
        // Quoted pieces with no blank between them form one word, and '' alone yields an empty
        // word.
        QTest::newRow("adjacent quotes join, empty quotes stay")
            << QStringLiteral("a'b'\"c\" ''") << none << QStringList{QStringLiteral("abc"), QString()};
        QTest::newRow("tabs and repeated blanks")
            << QStringLiteral("  prog\t\targ  ") << none << QStringList{QStringLiteral("prog"), QStringLiteral("arg")};
        // A quote with no end runs on to the end of the line instead of failing.
        QTest::newRow("unterminated quote runs to the end")
            << QStringLiteral("prog 'a b") << none << QStringList{QStringLiteral("prog"), QStringLiteral("a b")};
        // A line of blanks gives no words at all.
        QTest::newRow("blank line") << QStringLiteral("   ") << none << QStringList{};
    }

    void expandsCommandLines()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, words);
        QCOMPARE(expandCommandLine(line, arguments), words);
    }

    void fillsInNamedPlaceholders_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<bool>("uses");

        // The value holds blanks, quotes, "%1" and "%p", so the results show it is inserted whole
        // and never expanded again.
        const QString profile = QStringLiteral("/p/a b' \"%1%p");
        QTest::newRow("inside a word, the value kept whole")
            << QStringLiteral("chromium --user-data-dir=%p %1")
            << QStringList{QStringLiteral("chromium"), QStringLiteral("--user-data-dir=") + profile,
                   QStringLiteral("u")}
            << true;
        QTest::newRow("a word of its own") << QStringLiteral("firefox-esr --profile %p --no-remote %1")
                                           << QStringList{QStringLiteral("firefox-esr"), QStringLiteral("--profile"),
                                                  profile, QStringLiteral("--no-remote"), QStringLiteral("u")}
                                           << true;
        // Quoted or after "%%", "%p" is literal text and does not count as a use.
        QTest::newRow("literal in single quotes and after %%")
            << QStringLiteral("prog '%p' %%p %1")
            << QStringList{QStringLiteral("prog"), QStringLiteral("%p"), QStringLiteral("%p"), QStringLiteral("u")}
            << false;
        // A letter with no value in the map is left as it stands.
        QTest::newRow("other letters stay")
            << QStringLiteral("prog %q %1")
            << QStringList{QStringLiteral("prog"), QStringLiteral("%q"), QStringLiteral("u")} << false;
    }

    void fillsInNamedPlaceholders()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, words);
        QFETCH(bool, uses);
        const QString profile = QStringLiteral("/p/a b' \"%1%p");
        // The map gives the value for each placeholder letter; here only 'p' has one.
        const QStringList expanded = expandCommandLine(line, {QStringLiteral("u")}, {{QLatin1Char('p'), profile}});
        QCOMPARE(expanded, words);
        QCOMPARE(commandUsesPlaceholder(line, QLatin1Char('p')), uses);
        // Joined again, the words come back as they are, whatever they hold.
        QCOMPARE(expandCommandLine(
                     joinCommandLine(expanded), {QStringLiteral("x")}, {{QLatin1Char('p'), QStringLiteral("y")}}),
            words);
    }

    void runsACommandDetached()
    {
        QTemporaryDir dir;
        // Both the folder and the output file have blanks in their names.
        const QString folder = dir.filePath(QStringLiteral("work folder"));
        QVERIFY(QDir().mkpath(folder));
        const QString out = dir.filePath(QStringLiteral("out put.txt"));
        LinuxShell shell;
        // The argument reaches the script as a positional parameter, never as script text.
        QVERIFY(shell.runCommand(QStringLiteral("sh -c 'pwd > \"$1\"' sh %1"), {out}, folder).ok());
        // The command runs detached, so the file may appear later. The comparison uses the
        // canonical path, since the temporary folder may be reached through links.
        WAIT_COMPARE(QDir::cleanPath(readText(out)), QDir(folder).canonicalPath());
    }

    void reportsWhatCannotRun()
    {
        LinuxShell shell;
        // Each call must fail: an empty line, a line whose only word is a missing argument, a
        // program that does not exist, and an existing program given a working folder that does
        // not exist.
        QVERIFY(!shell.runCommand(QString()).ok());
        QVERIFY(!shell.runCommand(QStringLiteral("%1"), {}).ok());
        QVERIFY(!shell.start(QStringLiteral("no-such-program-here")).ok());
        QTemporaryDir dir;
        QVERIFY(!shell.start(QStringLiteral("true"), {}, dir.filePath(QStringLiteral("missing"))).ok());
    }
};

QTEST_GUILESS_MAIN(TestShell)
#include "tst_shell.moc"
