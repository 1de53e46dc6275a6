/*
 * Runs the dive export: a save dialog picks the target file and format, ExportDives writes the
 * chosen dives while a progress window can cancel it, and failures are reported in boxes only
 * after that window has closed.
 */
#include "ExportCommand.h"

#include "DiveExport.h"
#include "DiveProgress.h"
#include "FileDialog.h"
#include "MessageBox.h"

#include <QFileInfo>
#include <QWidget>

void ExportCommand::run(const QStringList &files, const QString &alias, QWidget *form, const QString &version)
{
    if (files.isEmpty())
        return;
    // The first run starts in the export folder; after that, the dialog stores its last folder
    // back into m_initialFolder for the next run.
    if (m_initialFolder.isEmpty())
        m_initialFolder = m_exportFolder;
    const std::optional<FileDialog::Answer> answer = FileDialog::save(
        form,
        {QStringLiteral("Export dive data:  Save As"), m_initialFolder, exportDialogFilter(),
         suggestedExportName(files.first(), alias), form->frameGeometry().topLeft() + QPoint(20, 50)},
        &m_initialFolder);
    // The dialog was cancelled, so nothing is exported.
    if (!answer)
        return;

    ExportRequest request;
    request.files = files;
    request.chosenFile = answer->file;
    request.filter = answer->filterIndex;
    request.alias = alias;
    request.generator = {m_mainWindow->windowTitle(), version};
    DiveProgress progressWindow(m_mainWindow, QStringLiteral("Export data"),
                                QStringLiteral("Exporting dive data..."), files.size());
    // Captures the progress window by reference; this holds because ExportDives returns before the
    // window goes out of scope.
    request.progress = [&](int done) {
        return progressWindow.step(done);
    };
    const ExportOutcome outcome = ExportDives(request);
    // Closed before any box appears, so the boxes do not open behind the window-modal progress
    // dialog.
    progressWindow.close();
    // Shows one identical box for each dive file that could not be loaded.
    for (qsizetype i = 0; i < outcome.failedDives.size(); ++i)
        MessageBox::show(
            m_mainWindow, QMessageBox::Critical,
            QStringLiteral("Cannot access a dive data file from the drive.|Unable to load dive file"),
            QMessageBox::Ok, QPoint(0, 100));
    // One box however many files failed: a folder that takes no files fails them all.
    if (!outcome.writeErrors.isEmpty()) {
        QString text = QStringLiteral("File error|") + outcome.writeErrors.first();
        // For example, three write errors show the first message followed by "2 more files could
        // not be written."
        if (outcome.writeErrors.size() > 1)
            text += QStringLiteral("\r\n\r\n%1 more files could not be written.")
                        .arg(outcome.writeErrors.size() - 1);
        MessageBox::show(m_mainWindow, QMessageBox::Critical, text, QMessageBox::Ok, QPoint(0, 100));
    }
}
