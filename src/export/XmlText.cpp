#include "XmlText.h"

// Replaces in place each UTF-16 unit that XML 1.0 cannot hold with a blank, stepping over
// well-formed surrogate pairs so they survive.
QString withXmlCharactersOnly(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar &c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        const char16_t code = c.unicode();
        if ((code < 0x20 && code != u'\t') || c.isSurrogate() || code == 0xFFFE || code == 0xFFFF)
            c = u' ';
    }
    return text;
}
