#pragma once

#include <QList>
#include <QPoint>
#include <QString>

#include <optional>

class QWidget;

// Every input box the program shows goes through here, placed relative to a window. Tests queue the
// next answers in advance (nothing: the user cancels), so no box blocks them; the prompts are remembered.
class InputBox
{
public:
    static std::optional<QString> ask(QWidget *parent, const QString &caption, const QString &prompt,
                                      const QString &text, QPoint offsetFromParent);

    static void setNextAnswers(const QList<std::optional<QString>> &answers);
    static QList<QString> askedPrompts();
    static void clearAskedPrompts();

private:
    static QList<std::optional<QString>> s_nextAnswers;
    static QList<QString> s_askedPrompts;
};
