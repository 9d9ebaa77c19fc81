#include "platform/DocumentPages.h"

#include <QLoggingCategory>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <exception>

Q_DECLARE_LOGGING_CATEGORY(lcPrint)

namespace tavolin {

std::optional<int> pdfPages(const QString &path)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(path.toLocal8Bit().constData());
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
