#include "LogBookCommand.h"

#include "FileDialog.h"
#include "Folders.h"
#include "LogBook.h"
#include "MessageBox.h"

#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>

#include <memory>

namespace {

constexpr int kQuietDives = 3; // up to this many print without a progress window

} // namespace

void LogBookCommand::run(const QStringList &files)
{
    if (files.isEmpty())
        return;
    const QPoint dialogPosition = m_mainWindow->frameGeometry().topLeft() + QPoint(20, 50);
    std::unique_ptr<QPrinter> printer;
    QString pdfPath;
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        if (m_pdfFolder.isEmpty())
            m_pdfFolder = Folders::current().exportFolder;
        const std::optional<FileDialog::Answer> answer = FileDialog::save(
            m_mainWindow, {QStringLiteral("Print log book to PDF"), m_pdfFolder,
                           QStringLiteral("PDF (*.pdf)"), QStringLiteral("Logbook.pdf"), dialogPosition});
        if (!answer)
            return;
        pdfPath = answer->file;
        m_pdfFolder = QFileInfo(pdfPath).absolutePath();
    } else {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPrintDialog dialog(printer.get(), m_mainWindow);
        dialog.move(dialogPosition);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }

    std::unique_ptr<QProgressDialog> progressWindow;
    if (files.size() > kQuietDives) {
        progressWindow =
            std::make_unique<QProgressDialog>(QStringLiteral("Printing the log book..."),
                                              QStringLiteral("Cancel"), 0, int(files.size()), m_mainWindow);
        progressWindow->setWindowTitle(QStringLiteral("Print log book"));
        progressWindow->setWindowModality(Qt::WindowModal);
        progressWindow->setMinimumDuration(0);
    }
    const LogBookProgress progress = [&](int done) {
        if (!progressWindow)
            return true;
        progressWindow->setValue(done);
        return !progressWindow->wasCanceled();
    };
    QString error;
    const LogBookOutcome outcome =
        printer ? PrintLogBook(files, *printer, printer->outputFormat() == QPrinter::NativeFormat, progress)
                : PrintLogBookPdf(files, pdfPath, &error, progress);
    progressWindow.reset();
    if (outcome.failedDive)
        MessageBox::show(
            m_mainWindow, QMessageBox::Critical,
            QStringLiteral("Cannot access a dive data file from the drive.|Unable to load dive file - "
                           "is it being used by another program?"),
            QMessageBox::Ok, QPoint(0, 100));
    if (!error.isEmpty())
        MessageBox::show(m_mainWindow, QMessageBox::Critical, QStringLiteral("File error|") + error,
                         QMessageBox::Ok, QPoint(0, 100));
}
