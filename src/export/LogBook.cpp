/*
 * Prints a log book with one page per dive. Each file is loaded, its notes file read, and the page
 * laid out and then drawn. The pages go either to separate print jobs or into one painter session.
 * The PDF variant renders into memory and writes the file only when at least one page was printed.
 */
#include "LogBook.h"

#include "Ansi.h"
#include "AtomicFile.h"
#include "DiveDescription.h"
#include "ExportDive.h"
#include "LogBookPage.h"

#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

QString logBookSideText(const QString &diveFile)
{
    QFile side(DiveDescription::sideFileName(diveFile));
    if (!side.open(QIODevice::ReadOnly))
        return QString();
    // The notes file is decoded from the code page, CR LF is turned into LF, and a single trailing
    // line break is dropped.
    QString text = Ansi::fromAnsi(side.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

LogBookOutcome PrintLogBook(const QStringList &files, QPagedPaintDevice &device, bool separateJobs,
                            const LogBookProgress &progress, const QLocale &locale)
{
    LogBookOutcome outcome;
    QPainter document;
    for (const QString &file : files) {
        // A cancellation keeps the pages already drawn, and printed counts them.
        if (progress && !progress(outcome.printed)) {
            outcome.cancelled = true;
            break;
        }
        const std::optional<ExportDive> dive = loadExportDive(file);
        if (!dive) {
            outcome.failedDive = file;
            break;
        }
        const LogBookLayout layout = layoutLogBookPage({&dive->dive, logBookSideText(file)}, device, locale);
        if (separateJobs) {
            QPainter job(&device);
            DrawLogBookPage(job, layout);
        } else {
            // The painter starts at the first page, so newPage is called only between pages. It
            // ends when document goes out of scope at return.
            if (!document.isActive())
                document.begin(&device);
            else
                device.newPage();
            DrawLogBookPage(document, layout);
        }
        ++outcome.printed;
    }
    return outcome;
}

LogBookOutcome PrintLogBookPdf(const QStringList &files, const QString &pdfPath, QString *error,
                               const LogBookProgress &progress, const QLocale &locale)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    LogBookOutcome outcome;
    {
        // The writer lives in this block, so it is destroyed before the buffer's bytes are taken
        // below.
        QPdfWriter pdf(&buffer);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(300);
        pdf.setCreator(QStringLiteral("Nereon divelog manager"));
        outcome = PrintLogBook(files, pdf, false, progress, locale);
    }
    // When no page was printed, no file is written and error is left untouched.
    if (outcome.printed > 0)
        AtomicFile::write(pdfPath, buffer.data(), error);
    return outcome;
}
