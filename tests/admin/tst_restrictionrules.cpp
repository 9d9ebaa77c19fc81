// The process watch's decision alone: no display, no processes.
#include "admin/RestrictionRules.h"

#include <QTest>

using namespace tavolin;
using namespace tavolin::restrictions;

namespace {

// A snapshot row: `name` started at `start`, with pid 100 + start unless given.
ProcessInfo proc(const QString &name, quint64 start, qint64 pid = 0, qint64 parent = 1)
{
    ProcessInfo p;
    p.pid = pid ? pid : 100 + qint64(start);
    p.parentPid = parent;
    p.executableName = name;
    p.programName = name;
    p.startTime = start;
    return p;
}

QList<qint64> pids(const QList<ProcessInfo> &list)
{
    QList<qint64> result;
    for (const ProcessInfo &p : list) {
        result.append(p.pid);
    }
    return result;
}

} // namespace

class TestRestrictionRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decision_data()
    {
        QTest::addColumn<bool>("credit");
        QTest::addColumn<QList<ProgramRule>>("rows");
        QTest::addColumn<QList<ProcessInfo>>("snapshot");
        QTest::addColumn<QList<qint64>>("ended");

        const QList<ProgramRule> usual{{QStringLiteral("firefox-esr"), 10}, {QStringLiteral("tavolin.exe"), 1},
            {QStringLiteral("explorer.exe"), 1}, {QStringLiteral("pptview.exe"), 1}};
        const auto name = [](const char *n) {
            return QString::fromUtf8(n);
        };

        QTest::newRow("credit: listed programs stay")
            << true << usual << QList<ProcessInfo>{proc(name("firefox-esr"), 1), proc(name("explorer"), 2)}
            << QList<qint64>{};
        QTest::newRow("credit: a program without a row goes")
            << true << usual << QList<ProcessInfo>{proc(name("firefox-esr"), 1), proc(name("xterm"), 2)}
            << QList<qint64>{102};
        QTest::newRow("idle: only always-allowed names with a row stay")
            << false << usual
            << QList<ProcessInfo>{proc(name("firefox-esr"), 1), proc(name("explorer"), 2), proc(name("pptview"), 3)}
            << QList<qint64>{101};
        QTest::newRow("idle: always allowed but without a row")
            << false << QList<ProgramRule>{{QStringLiteral("firefox-esr"), 10}}
            << QList<ProcessInfo>{proc(name("explorer"), 1)} << QList<qint64>{101};
        QTest::newRow("credit: explorer without its row goes")
            << true << QList<ProgramRule>{{QStringLiteral("firefox-esr"), 10}}
            << QList<ProcessInfo>{proc(name("explorer.exe"), 1)} << QList<qint64>{101};
        QTest::newRow("a row in capitals") << true << QList<ProgramRule>{{QStringLiteral("FIREFOX-ESR"), 0}}
                                           << QList<ProcessInfo>{proc(name("firefox-esr"), 1)} << QList<qint64>{};
        QTest::newRow("names with .exe on either side")
            << true << QList<ProgramRule>{{QStringLiteral("Notepad.EXE"), 0}, {QStringLiteral("mousepad"), 0}}
            << QList<ProcessInfo>{proc(name("notepad"), 1), proc(name("mousepad.exe"), 2)} << QList<qint64>{};
        // Pids out of start order: the copies that started last go, whatever their pids.
        QTest::newRow("limit 2, three copies: the youngest goes")
            << true << QList<ProgramRule>{{QStringLiteral("xdg-open"), 2}}
            << QList<ProcessInfo>{proc(name("xdg-open"), 30, 5), proc(name("xdg-open"), 10, 9),
                   proc(name("xdg-open"), 20, 7)}
            << QList<qint64>{5};
        QTest::newRow("limit 2, four copies and another program")
            << true << QList<ProgramRule>{{QStringLiteral("xdg-open"), 2}, {QStringLiteral("vlc"), 2}}
            << QList<ProcessInfo>{proc(name("xdg-open"), 1), proc(name("vlc"), 2), proc(name("xdg-open"), 3),
                   proc(name("xdg-open"), 4), proc(name("xdg-open"), 5)}
            << QList<qint64>{104, 105};
        QTest::newRow("limit 1 sets no limit")
            << true << QList<ProgramRule>{{QStringLiteral("vlc"), 1}}
            << QList<ProcessInfo>{proc(name("vlc"), 1), proc(name("vlc"), 2), proc(name("vlc"), 3)} << QList<qint64>{};
        QTest::newRow("limit 0 sets no limit")
            << true << QList<ProgramRule>{{QStringLiteral("vlc"), 0}}
            << QList<ProcessInfo>{proc(name("vlc"), 1), proc(name("vlc"), 2)} << QList<qint64>{};
        QTest::newRow("copies under two spellings count together")
            << true << QList<ProgramRule>{{QStringLiteral("vlc.exe"), 2}}
            << QList<ProcessInfo>{proc(name("VLC"), 1), proc(name("vlc"), 2), proc(name("vlc.exe"), 3)}
            << QList<qint64>{103};
        QTest::newRow("no rows at all: everything goes")
            << true << QList<ProgramRule>{} << QList<ProcessInfo>{proc(name("tavolin"), 1), proc(name("sh"), 2)}
            << QList<qint64>{101, 102};
    }
    void decision()
    {
        QFETCH(bool, credit);
        QFETCH(QList<ProgramRule>, rows);
        QFETCH(QList<ProcessInfo>, snapshot);
        QFETCH(QList<qint64>, ended);
        const programnames::ProgramList allowed(alwaysAllowedNames());
        QCOMPARE(pids(processesToEnd(snapshot, credit, allowed, RuleTable(rows))), ended);
    }

    // A script is allowed by its own row; its interpreter's row is not needed, nor enough.
    void scriptsByTheirScript()
    {
        ProcessInfo script = proc(QStringLiteral("bash"), 1);
        script.programName = QStringLiteral("watchdog.sh");
        const ProcessInfo shell = proc(QStringLiteral("bash"), 2);
        const programnames::ProgramList allowed(alwaysAllowedNames());
        const QList<ProcessInfo> snapshot{script, shell};
        QCOMPARE(pids(processesToEnd(snapshot, true, allowed, RuleTable({{QStringLiteral("watchdog.sh"), 0}}))),
            QList<qint64>{102});
        QCOMPARE(pids(processesToEnd(snapshot, true, allowed, RuleTable({{QStringLiteral("bash"), 0}}))),
            QList<qint64>{101});
    }

    // A name the kernel cut at 15 bytes finds its row by that prefix.
    void cutNameFindsItsRow()
    {
        ProcessInfo p = proc(QStringLiteral("gnome-session-b"), 1);
        p.nameCut = true;
        const RuleTable rules({{QStringLiteral("other"), 0}, {QStringLiteral("gnome-session-binary"), 3}});
        QVERIFY(rules.find(p));
        QCOMPARE(rules.find(p)->maxExe, 3);
        p.nameCut = false;
        QVERIFY(!rules.find(p));
    }

    // The kiosk's own helpers, and what they start, are never ended, credit or not, row or not.
    void sparedHelpersAndTheirChildren()
    {
        const QList<ProcessInfo> snapshot{proc(QStringLiteral("systemctl"), 1, 50),
            proc(QStringLiteral("helper"), 2, 51, 50), proc(QStringLiteral("grandchild"), 3, 52, 51),
            proc(QStringLiteral("xterm"), 4, 53, 1)};
        const programnames::ProgramList allowed(alwaysAllowedNames());
        QCOMPARE(pids(processesToEnd(snapshot, false, allowed, RuleTable(), {50})), QList<qint64>{53});
        QCOMPARE(pids(processesToEnd(snapshot, true, allowed, RuleTable(), {51})), (QList<qint64>{50, 53}));
    }

    void keepListJoinsTheNoCreditRule()
    {
        // With the user scope, the session's own programs join the always-allowed names: a row
        // alone would not carry the window manager through an idle minute.
        programnames::ProgramList allowed(alwaysAllowedNames());
        const QList<ProcessInfo> snapshot{proc(QStringLiteral("openbox"), 1)};
        const RuleTable rules({{QStringLiteral("openbox"), 1}});
        QCOMPARE(pids(processesToEnd(snapshot, false, allowed, rules)), QList<qint64>{101});
        allowed.add(QStringLiteral("openbox"));
        QVERIFY(processesToEnd(snapshot, false, allowed, rules).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRestrictionRules)
#include "tst_restrictionrules.moc"
