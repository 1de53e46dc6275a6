#pragma once

#include <QString>
#include <QStringList>

// String lists stored as one line the way the settings have always held them: items separated by
// commas (or blanks), an item with a blank, comma or quote written in double quotes with inner quotes
// doubled.
namespace CommaText {

QStringList split(const QString &text);
QString join(const QStringList &items);

} // namespace CommaText
