/*
 * Decides, from a process snapshot alone, which processes the watch ends. RuleTable indexes the
 * Aplicacions rows by normalised name and keeps the first row for each name. find tries that index
 * first and, for a process whose name was cut, compares the name with each row in turn.
 * processesToEnd first works out the spared tree, then applies the no-credit rule, the missing-row
 * rule and the copy limits, and returns the chosen processes in snapshot order.
 */
#include "admin/RestrictionRules.h"

#include <algorithm>

namespace tavolin::restrictions {

QStringList alwaysAllowedNames()
{
    return {QStringLiteral("tavolin.exe"), QStringLiteral("fetchvane.exe"), QStringLiteral("controltavolin.exe"),
        QStringLiteral("wscntfy.exe"), QStringLiteral("pptview.exe"), QStringLiteral("powerpnt.exe"),
        QStringLiteral("explorer.exe")};
}

RuleTable::RuleTable(const QList<ProgramRule> &rows)
    : m_rows(rows)
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // A row whose name normalises to empty is never indexed, so find can reach it only through
        // the cut-name scan. For a repeated name the first index stays, so later rows with that
        // name are never returned by the index.
        const QString name = programnames::normalised(m_rows.at(i).name);
        if (!name.isEmpty() && !m_byName.contains(name)) {
            m_byName.insert(name, i);
        }
    }
}

const ProgramRule *RuleTable::find(const ProcessInfo &process) const
{
    // The program name wins; the executable name is used only when the program name is empty.
    const QString &name = process.programName.isEmpty() ? process.executableName : process.programName;
    const auto found = m_byName.constFind(programnames::normalised(name));
    if (found != m_byName.constEnd()) {
        return &m_rows.at(*found);
    }
    // A cut name cannot match the index exactly, so each row is compared through
    // programnames::names with true passed, in row order, and the first match is returned.
    if (process.nameCut) {
        for (const ProgramRule &row : m_rows) {
            if (programnames::names(name, true, row.name)) {
                return &row;
            }
        }
    }
    return nullptr;
}

namespace {

// `spared` and every process below one of them in the snapshot.
QSet<qint64> sparedTree(const QList<ProcessInfo> &snapshot, const QSet<qint64> &spared)
{
    // With nothing spared there is no tree to walk.
    if (spared.isEmpty()) {
        return {};
    }
    QHash<qint64, qint64> parentOf;
    for (const ProcessInfo &p : snapshot) {
        parentOf.insert(p.pid, p.parentPid);
    }
    QSet<qint64> tree;
    // Each process walks up its parents until it meets a spared pid or one already in the tree,
    // and then joins the tree. Example: spared {10}, 20's parent 10, 30's parent 20: 30 walks 30,
    // 20, 10 and joins. A parent missing from the snapshot gives 0, which ends the walk.
    for (const ProcessInfo &p : snapshot) {
        qint64 at = p.pid;
        // The walk is bounded by the snapshot's size, so a reused pid cannot make it circular.
        for (qsizetype step = 0; step <= snapshot.size() && at > 0; ++step) {
            if (spared.contains(at) || tree.contains(at)) {
                tree.insert(p.pid);
                break;
            }
            at = parentOf.value(at, 0);
        }
    }
    return tree;
}

} // namespace

QList<ProcessInfo> processesToEnd(const QList<ProcessInfo> &snapshot, bool hasCredit,
    const programnames::ProgramList &alwaysAllowed, const RuleTable &rules, const QSet<qint64> &spared)
{
    const QSet<qint64> keep = sparedTree(snapshot, spared);
    QSet<qint64> ending;
    QHash<const ProgramRule *, QList<const ProcessInfo *>> copies;
    for (const ProcessInfo &process : snapshot) {
        if (keep.contains(process.pid)) {
            continue;
        }
        const QString &name = process.programName.isEmpty() ? process.executableName : process.programName;
        // A process that passes this check still needs a row below to survive.
        if (!hasCredit && !alwaysAllowed.contains(name, process.nameCut)) {
            ending.insert(process.pid);
            continue;
        }
        const ProgramRule *row = rules.find(process);
        if (!row) {
            ending.insert(process.pid);
        } else if (row->maxExe > 1) {
            copies[row].append(&process);
        }
    }
    // The oldest copies stay; a newer one goes at every pass until the limit holds.
    for (auto it = copies.begin(); it != copies.end(); ++it) {
        QList<const ProcessInfo *> &running = it.value();
        if (running.size() <= it.key()->maxExe) {
            continue;
        }
        // Sorted by start time, with pid breaking ties. Example: limit 2, copies started at 5, 3
        // and 9 sort as 3, 5, 9, and only the copy started at 9 (index 2) is ended.
        std::stable_sort(running.begin(), running.end(), [](const ProcessInfo *a, const ProcessInfo *b) {
            return a->startTime != b->startTime ? a->startTime < b->startTime : a->pid < b->pid;
        });
        for (qsizetype i = it.key()->maxExe; i < running.size(); ++i) {
            ending.insert(running.at(i)->pid);
        }
    }
    // Rebuilt from the snapshot so the result keeps snapshot order, whichever rule chose each pid.
    QList<ProcessInfo> result;
    for (const ProcessInfo &process : snapshot) {
        if (ending.contains(process.pid)) {
            result.append(process);
        }
    }
    return result;
}

} // namespace tavolin::restrictions
