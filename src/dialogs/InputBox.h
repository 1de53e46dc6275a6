#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// A one-line input box placed against its parent window. Tests give the next answers in advance (a
// missing value stands for "Cancel"), so no box blocks them; the prompts are remembered.
class InputBox
{
public:
    static std::optional<QString> ask(QWidget *parent, const QString &caption, const QString &prompt,
                                      const QString &value, QPoint offsetFromParent);

    static void setNextAnswers(const QList<std::optional<QString>> &answers);
    static QStringList prompts();

private:
    static QList<std::optional<QString>> s_nextAnswers;
    static QStringList s_prompts;
};
