#pragma once

#include "common/ProgramNames.h"
#include "platform/ProcessTable.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tavolin {

// What the process watch ends, decided without a display or a process: the no-credit rule, the
// allowed programs of the table Aplicacions and their copy limits.
namespace restrictions {

// The programs that survive while there is no credit (if they have a row, as every program
// must): the controller, the updater, the watchdog, the system's notifier, the slide-show
// viewers and the file browser.
QStringList alwaysAllowedNames();

// A row of Aplicacions: a program and the most copies of it that may run at once. A limit
// below 2 sets no limit (stored rows rely on it: 0 and 1 have always meant "any number").
struct ProgramRule
{
    QString name;
    qint64 maxExe = 0;
};

// The rows read once, looked up by the name a process goes by.
class RuleTable
{
public:
    RuleTable() = default;
    explicit RuleTable(const QList<ProgramRule> &rows);

    // The first row that names the process; null when none does.
    const ProgramRule *find(const ProcessInfo &process) const;
    int size() const { return int(m_rows.size()); }

private:
    QList<ProgramRule> m_rows;
    QHash<QString, qsizetype> m_byName; // normalised name -> first row
};

// One pass over a snapshot. Returns the processes to end, in snapshot order:
//  - with no credit, every process not named by `alwaysAllowed`;
//  - every process without a row;
//  - for a row with a limit of 2 or more, the copies beyond the limit: the oldest copies stay.
// Processes in `spared`, and those descending from one of them, are never ended.
QList<ProcessInfo> processesToEnd(const QList<ProcessInfo> &snapshot, bool hasCredit,
    const programnames::ProgramList &alwaysAllowed, const RuleTable &rules, const QSet<qint64> &spared = {});

} // namespace restrictions

} // namespace tavolin
