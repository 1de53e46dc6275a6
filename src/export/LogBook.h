#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QPagedPaintDevice;

struct LogBookOutcome
{
    int printed = 0;
    std::optional<QString> failedDive; // the dive that stopped the printing
    bool cancelled = false;
};

// Called before each dive with the number done so far; false stops the printing.
using LogBookProgress = std::function<bool(int done)>;

// One page per dive, in list order, on a paged device. With separateJobs every page is a print job of
// its own (a printer); otherwise the pages follow one another in one document (a PDF file). The first
// dive that does not load stops the printing; the pages before it stay printed.
LogBookOutcome PrintLogBook(const QStringList &files, QPagedPaintDevice &device, bool separateJobs,
                            const LogBookProgress &progress = {}, const QLocale &locale = QLocale::system());

// The same into a PDF file, written in one piece. error is set when the file cannot be written.
LogBookOutcome PrintLogBookPdf(const QStringList &files, const QString &pdfPath, QString *error,
                               const LogBookProgress &progress = {},
                               const QLocale &locale = QLocale::system());

// The notes file's lines joined with line breaks; empty without one.
QString logBookSideText(const QString &diveFile);
