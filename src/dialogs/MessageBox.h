#pragma once

#include <QMessageBox>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

// Every box the program shows goes through here. The text is "heading|body": the heading becomes the
// title. Tests give the next answer in advance, so no box blocks them; the text is remembered.
class MessageBox
{
public:
    static QMessageBox::StandardButton show(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                            std::optional<QPoint> offsetFromParent = std::nullopt);

    // As show, with the box's top-left corner at a place on the screen.
    static QMessageBox::StandardButton showAt(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                              QPoint topLeft);

    static void setNextAnswer(QMessageBox::StandardButton answer);
    static QString lastText();

    // While one lives, every box is answered at once (a single answer given in advance still comes
    // first) and its text is kept, in order: for tests of paths that may show several boxes.
    class Capture
    {
    public:
        explicit Capture(QMessageBox::StandardButton answer = QMessageBox::Ok);
        ~Capture();
        Capture(const Capture &) = delete;
        Capture &operator=(const Capture &) = delete;

        QStringList texts() const { return m_texts; }

    private:
        friend class MessageBox;
        QMessageBox::StandardButton m_answer;
        QStringList m_texts;
    };

private:
    static QMessageBox::StandardButton answer(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                              QMessageBox::StandardButtons buttons,
                                              std::optional<QPoint> topLeft);

    static Capture *s_capture;
    static std::optional<QMessageBox::StandardButton> s_nextAnswer;
    static QString s_lastText;
};
