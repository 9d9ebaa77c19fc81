#include "platform/DocumentPages.h"

#include <QFile>
#include <QIODevice>

namespace tavolin {

namespace {

// A PDF may start with a few bytes of junk (some drivers prepend a job header); readers
// accept the marker within the first kilobyte.
constexpr qsizetype PdfMarkerWindow = 1024;

std::optional<int> countAfter(const QByteArray &line, qsizetype prefixLength)
{
    const QByteArray value = line.mid(prefixLength).trimmed();
    bool ok = false;
    const int count = value.split(' ').value(0).toInt(&ok);
    if (!ok || count < 0) {
        return std::nullopt;
    }
    return count;
}

} // namespace

DocumentKind documentKind(const QByteArray &head)
{
    // A DOS PostScript binary header or a Ctrl-D before the comment are not unusual.
    if (head.startsWith("%!") || head.startsWith("\x04%!")) {
        return DocumentKind::PostScript;
    }
    if (head.left(PdfMarkerWindow).contains("%PDF-")) {
        return DocumentKind::Pdf;
    }
    return DocumentKind::Other;
}

std::optional<int> postScriptPages(QIODevice &document)
{
    std::optional<int> declared;
    int pageComments = 0;
    while (!document.atEnd()) {
        // Lines of PostScript are short; a binary section may hold long runs without a line end.
        const QByteArray line = document.readLine(4096);
        if (line.isEmpty()) {
            break;
        }
        if (!line.startsWith("%%Page")) {
            continue;
        }
        if (line.startsWith("%%Pages:")) {
            // "(atend)" defers the count to the trailer; a later count replaces an earlier one.
            if (const auto count = countAfter(line, qstrlen("%%Pages:"))) {
                declared = count;
            }
        } else if (line.startsWith("%%Page:")) {
            ++pageComments;
        }
    }
    if (declared && *declared > 0) {
        return declared;
    }
    if (pageComments > 0) {
        return pageComments;
    }
    return std::nullopt;
}

std::optional<int> documentPages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    switch (documentKind(file.peek(PdfMarkerWindow))) {
    case DocumentKind::PostScript:
        return postScriptPages(file);
    case DocumentKind::Pdf:
        file.close();
        return pdfPages(path);
    case DocumentKind::Other:
        break;
    }
    return std::nullopt;
}

} // namespace tavolin
