#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QIODevice;

namespace tavolin {

enum class DocumentKind { Pdf, PostScript, Other };

// The kind of a print document, from its first bytes (a job's stated format may be
// "application/octet-stream" or wrong).
DocumentKind documentKind(const QByteArray &head);

// Pages of a PostScript document from its structuring comments: the "%%Pages:" count (one in
// the trailer wins over "(atend)" or an earlier one), else the number of "%%Page:" lines.
// nullopt when the document says nothing about its pages.
std::optional<int> postScriptPages(QIODevice &document);

// Pages of a PDF file by its page tree. nullopt when the file is damaged or truncated, so that
// a broken file is never taken for a short one.
std::optional<int> pdfPages(const QString &path);

// Pages of a PDF or PostScript file; nullopt for other kinds or when they cannot be counted.
std::optional<int> documentPages(const QString &path);

} // namespace tavolin
