/*
 * Shows modal text input boxes. Every prompt is appended to a list that stays until
 * clearAskedPrompts. Answers queued by setNextAnswers are used up in order, one per call, before
 * any box is shown.
 */
#include "InputBox.h"

#include <QInputDialog>

QList<std::optional<QString>> InputBox::s_nextAnswers;
QList<QString> InputBox::s_askedPrompts;

std::optional<QString> InputBox::ask(QWidget *parent, const QString &caption, const QString &prompt,
                                     const QString &text, QPoint offsetFromParent)
{
    s_askedPrompts.append(prompt);
    if (!s_nextAnswers.isEmpty())
        return s_nextAnswers.takeFirst();
    QInputDialog box(parent);
    box.setWindowTitle(caption);
    box.setLabelText(prompt);
    box.setTextValue(text);
    // Without a parent the offset is unused and the box keeps Qt's own position.
    if (parent)
        box.move(parent->frameGeometry().topLeft() + offsetFromParent);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

void InputBox::setNextAnswers(const QList<std::optional<QString>> &answers)
{
    s_nextAnswers = answers;
}

QList<QString> InputBox::askedPrompts()
{
    return s_askedPrompts;
}

void InputBox::clearAskedPrompts()
{
    s_askedPrompts.clear();
}
