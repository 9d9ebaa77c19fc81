#pragma once

#include <QByteArrayView>
#include <QString>

namespace tavolin {

// The updater's log memo: appends `text` to `memo`. A line feed starts a new line, a carriage
// return is dropped, and every byte outside the printable range from blank to '~' becomes '?',
// so nothing a server sends can forge a line or reach the log as a control sequence.
void appendToMemo(QString &memo, QByteArrayView text);

} // namespace tavolin
