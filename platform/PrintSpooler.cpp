#include "platform/PrintSpooler.h"

namespace tavolin {

QString jobStatusName(TPBJobStatus status)
{
    static const char *const names[] = {
        "jsNone", "jsNew", "jsProcessing", "jsPaused", "jsResumed", "jsAborted", "jsCompleted", "jsError"};
    const int index = int(status);
    return index >= 0 && index < int(std::size(names)) ? QLatin1String(names[index]) : QStringLiteral("jsNone");
}

} // namespace tavolin
