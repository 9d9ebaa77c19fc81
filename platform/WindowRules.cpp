#include "platform/WindowRules.h"

namespace tavolin {

bool isKeptWindowTitle(const QString &title)
{
    const QString t = title.trimmed().toLower();
    return t.isEmpty() || t == QLatin1String("tavolin") || t == QLatin1String("frmcontrolat") ||
        t == QLatin1String("controltavolin");
}

bool windowTitleMatches(const QString &title, const QString &caption)
{
    if (title.isEmpty() || caption.isEmpty()) {
        return false;
    }
    return title.toLower().contains(caption.toLower());
}

} // namespace tavolin
