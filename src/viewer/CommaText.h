#pragma once

#include <QString>
#include <QStringList>

// The comma text form of a list of lines, as the dive description block stores the notes: items
// separated by commas, an item quoted with '"' (inner quotes doubled) when it holds a blank, a control
// character, a quote or a comma. A single empty line is written as "".
namespace CommaText {

QString join(const QStringList &lines);
// Unquoted items also end at a blank, as the notes have always been read.
QStringList split(const QString &text);

} // namespace CommaText
