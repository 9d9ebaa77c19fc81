#include "platform/ProcessTable.h"

namespace tavolin {

QString ProcessTable::normalisedName(const QString &name)
{
    QString n = name.trimmed().toLower();
    if (n.endsWith(QLatin1String(".exe"))) {
        n.chop(4);
    }
    return n;
}

bool ProcessTable::sameProgram(const QString &a, const QString &b)
{
    return normalisedName(a) == normalisedName(b);
}

} // namespace tavolin
