/*
 * Asks for one line of text. Preset answers are used first, in order, and a QInputDialog shows
 * only once they run out. Every prompt is recorded, and setNextAnswers clears that record.
 */
#include "InputBox.h"

#include "ScreenPlace.h"

#include <QInputDialog>

QList<std::optional<QString>> InputBox::s_nextAnswers;
QStringList InputBox::s_prompts;

std::optional<QString> InputBox::ask(QWidget *parent, const QString &caption, const QString &prompt,
                                     const QString &value, QPoint offsetFromParent)
{
    s_prompts << prompt;
    if (!s_nextAnswers.isEmpty())
        return s_nextAnswers.takeFirst();
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    // Without a parent there is no offset to apply, so the dialog keeps Qt's own placement.
    if (parent)
        placeOnScreen(&dialog, parent->frameGeometry().topLeft() + offsetFromParent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

void InputBox::setNextAnswers(const QList<std::optional<QString>> &answers)
{
    s_nextAnswers = answers;
    s_prompts.clear();
}

QStringList InputBox::prompts()
{
    return s_prompts;
}
