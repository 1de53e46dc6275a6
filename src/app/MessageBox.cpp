/*
 * Shows message boxes or returns a queued button. show records every text for lastText. A button
 * set by setNextAnswer answers the next call only. Otherwise the text is split into title and body
 * and a modal QMessageBox runs, placed at an offset from the parent window when both are given.
 */
#include "MessageBox.h"

#include "ScreenPlace.h"

std::optional<QMessageBox::StandardButton> MessageBox::s_nextAnswer;
QString MessageBox::s_lastText;

QMessageBox::StandardButton MessageBox::show(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                             QMessageBox::StandardButtons buttons,
                                             std::optional<QPoint> offsetFromParent)
{
    s_lastText = text;
    if (s_nextAnswer) {
        const QMessageBox::StandardButton answer = *s_nextAnswer;
        s_nextAnswer.reset();
        return answer;
    }
    // Only the first bar splits: "File error|a|b" gives the title "File error" and the body "a|b";
    // with no bar the title is empty and the whole text is the body.
    const qsizetype bar = text.indexOf(u'|');
    const QString heading = bar < 0 ? QString() : text.left(bar);
    const QString body = bar < 0 ? text : text.mid(bar + 1);
    QMessageBox box(icon, heading, body, buttons, parent);
    if (parent && offsetFromParent)
        placeOnScreen(&box, parent->frameGeometry().topLeft() + *offsetFromParent);
    // exec returns the value of the standard button that was clicked, which is cast back to the
    // enum.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void MessageBox::setNextAnswer(QMessageBox::StandardButton answer)
{
    s_nextAnswer = answer;
}

QString MessageBox::lastText()
{
    return s_lastText;
}
