#pragma once

#include <QMessageBox>
#include <QPoint>
#include <QString>

#include <optional>

// Every box the program shows goes through here. The text is "heading|body": the heading becomes the
// title. Tests give the next answer in advance, so no box blocks them; the text is remembered.
class MessageBox
{
public:
    static QMessageBox::StandardButton show(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                            std::optional<QPoint> offsetFromParent = std::nullopt);

    static void setNextAnswer(QMessageBox::StandardButton answer);
    static QString lastText();

private:
    static std::optional<QMessageBox::StandardButton> s_nextAnswer;
    static QString s_lastText;
};
