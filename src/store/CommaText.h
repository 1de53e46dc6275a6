#pragma once

#include <QString>
#include <QStringList>

// Reading the comma text in which a dive file's description block keeps the notes: one item per line,
// items separated by commas, quoted items with "" for a quote inside; unquoted items also end at a blank.
namespace CommaText {

QStringList split(QStringView text);
// Lines as one text, each followed by CR LF.
QString linesText(const QStringList &lines);

} // namespace CommaText
