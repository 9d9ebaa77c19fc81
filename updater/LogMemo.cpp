#include "updater/LogMemo.h"

namespace tavolin {

void appendToMemo(QString &memo, QByteArrayView text)
{
    memo.reserve(memo.size() + text.size());
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == '\n') {
            memo += QLatin1Char('\n');
        } else if (c == '\r') {
            continue;
        } else if (c < ' ' || c > '~') {
            memo += QLatin1Char('?');
        } else {
            memo += QLatin1Char(byte);
        }
    }
}

} // namespace tavolin
