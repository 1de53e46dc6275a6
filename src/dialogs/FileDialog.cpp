/*
 * Wraps QFileDialog for save and open requests and lets tests preset one answer, which the next
 * show call consumes instead of opening a dialog. Every call records its request for lastRequest,
 * whether an answer was preset or not.
 */
#include "FileDialog.h"
#include "ScreenPlace.h"

#include <QFileDialog>
#include <QFileInfo>

// An empty outer optional means no answer is preset; an empty inner optional means a preset
// Cancel.
std::optional<std::optional<FileDialog::Answer>> FileDialog::s_nextAnswer;
FileDialog::Request FileDialog::s_lastRequest;

std::optional<FileDialog::Answer> FileDialog::save(QWidget *parent, const Request &request,
                                                   QString *shownFolder)
{
    return show(parent, request, QFileDialog::AcceptSave, shownFolder);
}

std::optional<FileDialog::Answer> FileDialog::open(QWidget *parent, const Request &request)
{
    return show(parent, request, QFileDialog::AcceptOpen, nullptr);
}

std::optional<FileDialog::Answer> FileDialog::show(QWidget *parent, const Request &request,
                                                   QFileDialog::AcceptMode mode, QString *shownFolder)
{
    s_lastRequest = request;
    if (s_nextAnswer) {
        const std::optional<Answer> answer = *s_nextAnswer;
        s_nextAnswer.reset();
        if (shownFolder)
            *shownFolder = answer ? QFileInfo(answer->file).absolutePath() : request.folder;
        return answer;
    }
    QFileDialog dialog(parent, request.title, request.folder, request.filter);
    dialog.setAcceptMode(mode);
    if (mode == QFileDialog::AcceptOpen)
        dialog.setFileMode(QFileDialog::ExistingFile);
    if (request.qtDialog)
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QStringList filters = request.filter.split(QStringLiteral(";;"));
    // Filter 1 is shown first anyway, so only a later index inside the list is selected. For
    // example, with "A;;B" and 2, B is selected.
    if (request.selectedFilter > 1 && request.selectedFilter <= filters.size())
        dialog.selectNameFilter(filters[request.selectedFilter - 1]);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.selectFile(request.fileName);
    placeOnScreen(&dialog, request.position);
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (shownFolder)
        *shownFolder = accepted ? QFileInfo(dialog.selectedFiles().first()).absolutePath()
                                : dialog.directory().absolutePath();
    if (!accepted)
        return std::nullopt;
    // The index counts from 1 in the split list, so it is 0 if the selected filter text is not
    // among them.
    return Answer{dialog.selectedFiles().first(), int(filters.indexOf(dialog.selectedNameFilter())) + 1};
}

void FileDialog::setNextAnswer(const std::optional<Answer> &answer)
{
    s_nextAnswer = answer;
}

FileDialog::Request FileDialog::lastRequest()
{
    return s_lastRequest;
}
