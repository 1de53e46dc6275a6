/*
 * Builds the About tab's addresses from fixed defaults. When the settings can be opened for
 * reading, each address is replaced by its setting in the Links group.
 */
#include "AboutLinks.h"

#include "Settings.h"
#include "SettingsKeys.h"

AboutLinks AboutLinks::fromSettings()
{
    AboutLinks links{
        QStringLiteral("www.tidewell.example.com"),    QStringLiteral("support@tidewell.example.com"),
        QStringLiteral("www.dodozavirur.example.com"), QStringLiteral("www.tdc.example.com"),
        QStringLiteral("support@tdc.example.com"),     QStringLiteral("www.hollerbeck.example.com"),
        QStringLiteral("info@hollerbeck.example.com"),
    };
    const std::optional<Settings> settings = Settings::openForReading();
    // Without readable settings, every default stands.
    if (!settings)
        return links;
    const auto read = [&](const char *name, QString &value) {
        // The current value is the fallback, so a key that is not set keeps its default.
        value = settings->readString(SettingsKeys::aboutLink(name), value);
    };
    read("MakerWeb", links.makerWeb);
    read("MakerMail", links.makerMail);
    read("DodozavirurWeb", links.dodozavirurWeb);
    read("TDCWeb", links.tdcWeb);
    read("TDCMail", links.tdcMail);
    read("HollerbeckWeb", links.hollerbeckWeb);
    read("HollerbeckMail", links.hollerbeckMail);
    return links;
}
