#include "platform/ProcessTable.h"

#include "common/ProgramNames.h"

namespace tavolin {

QString ProcessTable::normalisedName(const QString &name)
{
    return programnames::normalised(name);
}

bool ProcessTable::sameProgram(const QString &a, const QString &b)
{
    return programnames::same(a, b);
}

bool ProcessTable::isProgram(const ProcessInfo &process, const QString &listed)
{
    const QString &name = process.programName.isEmpty() ? process.executableName : process.programName;
    return programnames::names(name, process.nameCut, listed);
}

} // namespace tavolin
