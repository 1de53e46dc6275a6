/*
 * Routes every message box through answer(), which records the text and then picks the reply. A
 * preset single answer comes first, then a live Capture's answer, and only after those a real
 * QMessageBox. show and showAt differ only in how the top-left corner is found.
 */
#include "MessageBox.h"

#include "ScreenPlace.h"

std::optional<QMessageBox::StandardButton> MessageBox::s_nextAnswer;
QString MessageBox::s_lastText;
MessageBox::Capture *MessageBox::s_capture = nullptr;

QMessageBox::StandardButton MessageBox::show(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                             QMessageBox::StandardButtons buttons,
                                             std::optional<QPoint> offsetFromParent)
{
    std::optional<QPoint> topLeft;
    // Placement needs both a parent and an offset; otherwise Qt places the box.
    if (parent && offsetFromParent)
        topLeft = parent->frameGeometry().topLeft() + *offsetFromParent;
    return answer(parent, icon, text, buttons, topLeft);
}

QMessageBox::StandardButton MessageBox::showAt(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                               QPoint topLeft)
{
    return answer(parent, icon, text, QMessageBox::Ok, topLeft);
}

QMessageBox::StandardButton MessageBox::answer(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                               QMessageBox::StandardButtons buttons,
                                               std::optional<QPoint> topLeft)
{
    s_lastText = text;
    // A Capture records the text even when a preset answer is then returned.
    if (s_capture)
        s_capture->m_texts << text;
    if (s_nextAnswer) {
        const QMessageBox::StandardButton answer = *s_nextAnswer;
        s_nextAnswer.reset();
        return answer;
    }
    if (s_capture)
        return s_capture->m_answer;
    // Only the first bar splits the text. "Saved|Done" gives the title "Saved" and the body
    // "Done"; text with no bar gives an empty title.
    const qsizetype bar = text.indexOf(u'|');
    const QString heading = bar < 0 ? QString() : text.left(bar);
    const QString body = bar < 0 ? text : text.mid(bar + 1);
    QMessageBox box(icon, heading, body, buttons, parent);
    if (topLeft)
        placeOnScreen(&box, *topLeft);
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

MessageBox::Capture::Capture(QMessageBox::StandardButton answer) : m_answer(answer)
{
    // The latest Capture built is the one whose answer is used; its destructor sets the pointer
    // back to none.
    s_capture = this;
}

MessageBox::Capture::~Capture()
{
    s_capture = nullptr;
}
