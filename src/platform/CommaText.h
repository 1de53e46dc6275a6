#pragma once

#include <QString>
#include <QStringList>

// String lists kept as one line of comma text, as the description block of a dive file and the
// settings hold them: items separated by commas, quoted items with "" for a quote inside; unquoted
// items also end at a blank.
namespace CommaText {

QStringList split(QStringView text);
// Items with a blank, comma or quote (and empty ones) are written in double quotes.
QString join(const QStringList &items);
// Lines as one text, each followed by CR LF.
QString linesText(const QStringList &lines);

} // namespace CommaText
