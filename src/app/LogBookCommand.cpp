/*
 * Prints the log book for a list of dive files. With no printer installed it asks for a PDF path
 * in the save dialog and remembers that folder for the next run; otherwise it shows the print
 * dialog. Printing then runs behind a progress window. A dive file that could not be loaded, and a
 * file error, are each reported in a message box.
 */
#include "LogBookCommand.h"

#include "DiveProgress.h"
#include "FileDialog.h"
#include "Folders.h"
#include "LogBook.h"
#include "MessageBox.h"
#include "ScreenPlace.h"

#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>

void LogBookCommand::run(const QStringList &files)
{
    // An empty selection returns before any dialog is shown.
    if (files.isEmpty())
        return;
    const QPoint dialogPosition = m_mainWindow->frameGeometry().topLeft() + QPoint(20, 50);
    std::unique_ptr<QPrinter> printer;
    QString pdfPath;
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // The export folder is only the starting point; once a PDF path has been chosen, its
        // folder is used instead.
        if (m_pdfFolder.isEmpty())
            m_pdfFolder = Folders::current().exportFolder;
        const std::optional<FileDialog::Answer> answer = FileDialog::save(
            m_mainWindow, {QStringLiteral("Print log book to PDF"), m_pdfFolder,
                           QStringLiteral("PDF (*.pdf)"), QStringLiteral("Logbook.pdf"), dialogPosition});
        if (!answer)
            return;
        pdfPath = answer->file;
        // The folder is kept as soon as the path is chosen, even if printing later fails.
        m_pdfFolder = QFileInfo(pdfPath).absolutePath();
    } else {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPrintDialog dialog(printer.get(), m_mainWindow);
        placeOnScreen(&dialog, dialogPosition);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }

    DiveProgress progressWindow(m_mainWindow, QStringLiteral("Print log book"),
                                QStringLiteral("Printing the log book..."), files.size());
    // The lambda captures the progress window by reference, so it must not outlive this call; the
    // printing code gets step's result for each count of finished dives.
    const LogBookProgress progress = [&](int done) {
        return progressWindow.step(done);
    };
    QString error;
    const LogBookOutcome outcome =
        printer ? PrintLogBook(files, *printer, printer->outputFormat() == QPrinter::NativeFormat, progress)
                : PrintLogBookPdf(files, pdfPath, &error, progress);
    // The progress window closes before any error box is shown.
    progressWindow.close();
    // Both boxes can appear one after the other, the one for the failed dive first.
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
