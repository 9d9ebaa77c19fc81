#include "platform/CdBurner.h"

namespace tavolin {

QString burnOutcomeName(BurnOutcome outcome)
{
    switch (outcome) {
    case BurnOutcome::Written:
        return QStringLiteral("written");
    case BurnOutcome::NoTarget:
        return QStringLiteral("no target");
    case BurnOutcome::NoWritableMedium:
        return QStringLiteral("no writable medium");
    case BurnOutcome::TooBig:
        return QStringLiteral("too big");
    case BurnOutcome::Cancelled:
        return QStringLiteral("cancelled");
    case BurnOutcome::Failed:
        return QStringLiteral("failed");
    }
    return QStringLiteral("unknown");
}

} // namespace tavolin
