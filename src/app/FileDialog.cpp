/*
 * Shows the program's open and save dialogs, or returns a queued answer instead of showing one.
 * Both save and open go through show. show first records the request so that lastRequest can
 * report it. It then either uses up the one-shot answer set by setNextAnswer or runs a modal
 * QFileDialog at the request's position.
 */
#include "FileDialog.h"
#include "ScreenPlace.h"

#include <QFileDialog>

// The outer optional tells whether an answer is queued; the inner one is that answer, where
// nullopt acts as a cancelled dialog.
std::optional<std::optional<FileDialog::Answer>> FileDialog::s_nextAnswer;
FileDialog::Request FileDialog::s_lastRequest;

std::optional<FileDialog::Answer> FileDialog::save(QWidget *parent, const Request &request)
{
    return show(parent, request, QFileDialog::AcceptSave);
}

std::optional<FileDialog::Answer> FileDialog::open(QWidget *parent, const Request &request)
{
    return show(parent, request, QFileDialog::AcceptOpen);
}

std::optional<FileDialog::Answer> FileDialog::show(QWidget *parent, const Request &request,
                                                   QFileDialog::AcceptMode mode)
{
    s_lastRequest = request;
    // A queued answer serves one call only and is cleared before it is returned, so the call after
    // it shows a real dialog.
    if (s_nextAnswer) {
        const std::optional<Answer> answer = *s_nextAnswer;
        s_nextAnswer.reset();
        return answer;
    }
    QFileDialog dialog(parent, request.title, request.folder, request.filter);
    dialog.setAcceptMode(mode);
    if (mode == QFileDialog::AcceptOpen)
        dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.selectFile(request.fileName);
    placeOnScreen(&dialog, request.position);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QStringList filters = request.filter.split(QStringLiteral(";;"));
    // The second field is 1-based: with the filter "PDF (*.pdf);;All (*)", picking "All (*)" gives
    // 2, and a selected filter not found in the list gives 0.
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
