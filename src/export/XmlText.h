#pragma once

#include <QString>

// The text with every character XML 1.0 has no place for, not even as a character reference, replaced
// by a blank: control characters but the tab, the noncharacters U+FFFE and U+FFFF, and halves of
// surrogate pairs that stand alone. A notes file may hold any of them, and one of them in a document
// makes every XML reader refuse the whole file.
QString withXmlCharactersOnly(QString text);
