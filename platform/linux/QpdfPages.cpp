#include "platform/DocumentPages.h"

#include <QFile>
#include <QLoggingCategory>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <exception>

Q_DECLARE_LOGGING_CATEGORY(lcPrint)

namespace tavolin {

std::optional<int> pdfPages(const QString &path)
{
    // Read through a mapping of the file: qpdf reads a file object by object in small reads,
    // which made a 200-page document ten times slower to count.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0) {
        return std::nullopt;
    }
    const uchar *data = file.map(0, file.size());
    if (!data) {
        return std::nullopt;
    }
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile(
            path.toLocal8Bit().constData(), reinterpret_cast<const char *>(data), size_t(file.size()));
        const size_t pages = QPDFPageDocumentHelper(pdf).getAllPages().size();
        // A damaged file is repaired as far as it goes, with warnings; a truncated linearized
        // one gives no pages and no error. Neither count can be trusted for a price.
        if (pages == 0 || pdf.anyWarnings()) {
            qCDebug(lcPrint) << "PDF pages not trusted:" << path << pages << "pages, warnings" << pdf.anyWarnings();
            return std::nullopt;
        }
        return int(pages);
    } catch (const QPDFExc &error) {
        qCDebug(lcPrint) << "PDF cannot be read:" << error.what();
    } catch (const std::exception &error) {
        qCDebug(lcPrint) << "PDF cannot be read:" << error.what();
    }
    return std::nullopt;
}

} // namespace tavolin
