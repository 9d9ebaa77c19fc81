/*
 * Two timer-driven watches read the restriction tables through RestrictionStore and act on the
 * platform. On each MiraProcesos tick, ProcessWatch rebuilds its RuleTable only when the store's
 * revision has moved, asks the shell which processes are its own, and ends what processesToEnd
 * returns, or only logs it when the configuration says not to end. On each TmTancaFinestres tick,
 * WindowWatch refreshes lower-cased captions the same way and asks matching top-level windows to
 * close. The constructors do not start the timers.
 */
#include "admin/Watches.h"

#include "admin/RestrictionStore.h"
#include "app/FormInterfaces.h"
#include "app/Terminal.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcWatches, "tavolin.restrictions.watch")

namespace tavolin {

namespace {

QTimer *watchTimer(QObject *parent, const char *name, int interval)
{
    // Parented to the watch, so each timer is deleted with its watch.
    auto *timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(interval);
    return timer;
}

// The first word of a configured command, as the process it starts is named. A command that
// runs an interpreter on a command line is named after the interpreter, which must never be
// allowed for it: the watch spares the command itself through the shell's own helpers.
QString commandProgram(const QString &command, const QStringList &interpreters)
{
    // An empty or blank command gives no words and so no name.
    const QStringList words = expandCommandLine(command, {});
    if (words.isEmpty()) {
        return {};
    }
    // Only the part after the last '/' is kept: "/usr/bin/foo -x" gives "foo".
    const QString executable = words.first().section(QLatin1Char('/'), -1);
    const QString name = programnames::programName(executable, words.mid(1), interpreters);
    return programnames::isInterpreter(name, interpreters) ? QString() : name;
}

programnames::ProgramList alwaysAllowedOf(const PlatformConfig &config)
{
    // Built once, when the watch is constructed, so later configuration changes do not reach it.
    programnames::ProgramList allowed(restrictions::alwaysAllowedNames());
    const QStringList interpreters = config.interpreters();
    // The slide show stands in for the two viewers: its command, its helpers and its processes.
    allowed.add(commandProgram(config.slideshowCommand(), interpreters));
    allowed.add(config.slideshowHelpers());
    allowed.add(config.slideshowProcesses());
    for (const QString &command : {config.rebootCommand(), config.mapShareCommand(), config.unmapShareCommand()}) {
        allowed.add(commandProgram(command, interpreters));
    }
    // The watchdog is a path, which may hold blanks.
    allowed.add(QFileInfo(config.watchdogProgram()).fileName());
    // Session programs are added only when the process scope is User.
    if (config.processScope() == ProcessScope::User) {
        allowed.add(config.sessionPrograms());
    }
    return allowed;
}

bool hasCredit(Terminal &terminal)
{
    const KioskBar *bar = terminal.bar();
    // No bar counts as no credit; any remaining label other than "00:00:00" counts as credit.
    return bar && bar->remainingLabel() != QLatin1String("00:00:00");
}

} // namespace

ProcessWatch::ProcessWatch(Terminal &terminal, RestrictionStore &store, QObject *parent)
    : QObject(parent)
    , MiraProcesos(watchTimer(this, "MiraProcesos", IntervalMsecs))
    , m_terminal(terminal)
    , m_store(store)
    , m_alwaysAllowed(alwaysAllowedOf(terminal.platform().config))
    , m_ends(terminal.platform().config.processWatchEnds())
{
    connect(MiraProcesos, &QTimer::timeout, this, &ProcessWatch::MiraProcesosTimer);
}

bool ProcessWatch::readRules()
{
    // An unchanged revision reuses the last outcome, failure included, so a failed read is neither
    // retried nor logged again until the revision moves.
    if (m_rulesRevision == m_store.revision()) {
        return !m_rulesFailed;
    }
    m_rulesRevision = m_store.revision();
    const auto rows = m_store.programs();
    if (!rows) {
        // Logged only when reading turns from working to failing.
        if (!m_rulesFailed) {
            qCWarning(lcWatches).noquote() << "the allowed programs cannot be read; nothing is ended:" << rows.error();
        }
        m_rulesFailed = true;
        m_rules = {};
        return false;
    }
    m_rulesFailed = false;
    m_rules = restrictions::RuleTable(rows.value());
    return true;
}

void ProcessWatch::MiraProcesosTimer()
{
    Platform &platform = m_terminal.platform();
    // Reset first, so a pass that stops early reports zero.
    m_lastEnded = 0;
    // Without the table there is no telling what is allowed: the pass ends here.
    if (!platform.processes || !readRules()) {
        return;
    }
    const QList<ProcessInfo> snapshot = platform.processes->snapshot();
    QSet<qint64> spared;
    // Without a shell nothing is spared. The live pids are handed to keepOwnProcesses before
    // ownProcesses is read.
    if (platform.shell) {
        QSet<qint64> running;
        running.reserve(snapshot.size());
        for (const ProcessInfo &p : snapshot) {
            running.insert(p.pid);
        }
        platform.shell->keepOwnProcesses(running);
        spared = platform.shell->ownProcesses();
    }
    const QList<ProcessInfo> ending =
        restrictions::processesToEnd(snapshot, hasCredit(m_terminal), m_alwaysAllowed, m_rules, spared);
    for (const ProcessInfo &process : ending) {
        // When processes are not ended, a pid is logged only if the previous pass did not already
        // list it.
        if (!m_ends) {
            if (!m_reported.contains(process.pid)) {
                qCInfo(lcWatches).noquote() << "would end" << process.pid << process.programName;
            }
            continue;
        }
        const Status ended = platform.processes->terminate(process);
        if (!ended) {
            qCDebug(lcWatches).noquote() << "could not end" << process.pid << process.programName << ended.error();
        }
    }
    // Counts the processes chosen, including those only logged and those whose termination failed.
    m_lastEnded = int(ending.size());
    if (!m_ends) {
        // Replaced, not extended: a pid that leaves the list and later returns is logged again.
        m_reported.clear();
        for (const ProcessInfo &process : ending) {
            m_reported.insert(process.pid);
        }
    }
    platform.processes->trimWorkingSet();
}

WindowWatch::WindowWatch(Terminal &terminal, RestrictionStore &store, QObject *parent)
    : QObject(parent)
    , TmTancaFinestres(watchTimer(this, "TmTancaFinestres", IntervalMsecs))
    , m_terminal(terminal)
    , m_store(store)
{
    connect(TmTancaFinestres, &QTimer::timeout, this, &WindowWatch::TmTancaFinestresTimer);
}

bool WindowWatch::readCaptions()
{
    if (m_captionsRevision == m_store.revision()) {
        return !m_captionsFailed;
    }
    m_captionsRevision = m_store.revision();
    const auto captions = m_store.captions();
    if (!captions) {
        if (!m_captionsFailed) {
            qCWarning(lcWatches).noquote() << "the window titles cannot be read:" << captions.error();
        }
        m_captionsFailed = true;
        m_captions.clear();
        return false;
    }
    m_captionsFailed = false;
    m_captions.clear();
    // Empty captions are dropped, because every title contains an empty string; the rest are
    // lower-cased to match the lower-cased titles.
    for (const QString &caption : captions.value()) {
        if (!caption.isEmpty()) {
            m_captions.append(caption.toLower());
        }
    }
    return true;
}

QList<quint64> closeCaptionedWindows(WindowSystem &windows, const QStringList &captions, QHash<quint64, qint64> &asked,
    qint64 now, qint64 self, qint64 askAgainMsecs)
{
    QList<quint64> result;
    // With no captions the windows are not even listed, and the ask times stay as they are.
    if (captions.isEmpty()) {
        return result;
    }
    const QList<TopLevelWindow> list = windows.topLevelWindows();
    // Forget windows that have gone, so the table never grows.
    QHash<quint64, qint64> stillThere;
    QStringList titles;
    titles.reserve(list.size());
    for (const TopLevelWindow &window : list) {
        if (const auto it = asked.constFind(window.id); it != asked.constEnd()) {
            stillThere.insert(window.id, *it);
        }
        titles.append(window.title.toLower());
    }
    asked = std::move(stillThere);
    // Captions form the outer loop. A window asked for one caption has its time set to now, so a
    // second caption skips it in the same tick whenever AskAgainMsecs is above zero.
    for (const QString &caption : captions) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            const TopLevelWindow &window = list.at(i);
            // The program's own windows and untitled windows are skipped; a caption matches
            // anywhere inside a title.
            if (window.pid == self || titles.at(i).isEmpty() || !titles.at(i).contains(caption)) {
                continue;
            }
            const auto last = asked.constFind(window.id);
            // Example: AskAgainMsecs 3000, asked at 10000: at 12000 the gap of 2000 skips the
            // window, and from 13000 it is asked again.
            if (last != asked.constEnd() && now - *last < askAgainMsecs) {
                continue; // asked a moment ago; the next matching window's turn
            }
            asked.insert(window.id, now);
            result.append(window.id);
            // A zero wait sends the request and looks once: the interface never waits for a client.
            const Status closed = windows.closeWindow(window.id, 0);
            qCDebug(lcWatches).noquote() << "asked window" << Qt::hex << window.id << "to close:" << caption
                                         << (closed ? "gone" : "not gone yet");
            // At most one window is asked per caption in each tick.
            break;
        }
    }
    return result;
}

void WindowWatch::TmTancaFinestresTimer()
{
    // Cleared first, so an early return reports no windows asked.
    m_lastAsked.clear();
    WindowSystem *windows = m_terminal.platform().windows.get();
    if (!windows || !readCaptions()) {
        return;
    }
    // The time is QDeadlineTimer's monotonic milliseconds, so changes to the wall clock do not
    // affect the ask-again gap.
    m_lastAsked = closeCaptionedWindows(*windows, m_captions, m_asked, QDeadlineTimer::current().deadline(),
        QCoreApplication::applicationPid(), AskAgainMsecs);
}

} // namespace tavolin
