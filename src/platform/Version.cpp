/*
 * Answers version-resource queries with fixed strings, or with an empty one. File and product
 * versions are built from the build's version macro in locale form.
 */
#include "Version.h"

#include "LocaleFormats.h"

namespace {

QString versionText()
{
    QString text = QStringLiteral(NRDLM_VERSION);
    const QChar separator = LocaleFormats::decimalSeparator();
    for (QChar &c : text) {
        // With a comma separator, "2.0b1" becomes "2,0b1": digits, 'a' and 'b' stay and every
        // other character turns into the separator.
        if (!c.isDigit() && c != u'a' && c != u'b')
            c = separator;
    }
    return text;
}

} // namespace

QString VerResStr(TVerInfoType kind)
{
    switch (kind) {
    case viCompanyName:
        return QStringLiteral("Tidewell");
    case viFileDescription:
        return QStringLiteral("Nereon divelog manager");
    case viFileVersion:
    case viProductVersion:
        return versionText();
    case viInternalName:
        return QStringLiteral("nrdlm");
    case viProductName:
        return QStringLiteral("Nereon Divelog");
    case viOriginalFilename:
        return QStringLiteral("nrdlm");
    case viComments:
    case viLegalCopyright:
    case viLegalTrademarks:
        // These kinds carry no text and fall through to the empty string.
        break;
    }
    return {};
}
