/*
 * Erases, stores and reads back the cloud token and its numbered serial settings. Each call first
 * applies the erase or store it was asked for, in that order, then reopens the settings for
 * reading. The returned token and the refilled sns therefore show the settings as they are after
 * the change.
 */
#include "TDCTokenStore.h"

#include "Settings.h"
#include "SettingsKeys.h"

QString TDC3divelogacess(bool Erase, const QString &token, QStringList &sns)
{
    const bool store = !token.isEmpty() && !sns.isEmpty();
    if (Erase || store) {
        Settings settings = Settings::openForWriting();
        if (Erase) {
            settings.deleteValue(SettingsKeys::kTdcLogToken);
            // The dialog lists ten, but more may have been registered: none may outlive the token.
            for (int i = 1; i <= 10 || settings.valueExists(SettingsKeys::tdcSerial(i)); ++i)
                settings.deleteValue(SettingsKeys::tdcSerial(i));
        }
        if (store) {
            settings.writeString(SettingsKeys::kTdcLogToken, token);
            // List index i becomes key number i + 1, so the first serial always lands in
            // TDC-3_sn_1.
            for (qsizetype i = 0; i < sns.size(); ++i)
                settings.writeString(SettingsKeys::tdcSerial(int(i) + 1), sns.at(i));
        }
    }
    // Reading never creates the settings file.
    const std::optional<Settings> settings = Settings::openForReading();
    // With no token stored, the function returns an empty text and leaves sns exactly as the
    // caller passed it.
    if (!settings || !settings->valueExists(SettingsKeys::kTdcLogToken))
        return {};
    sns.clear();
    // Reading stops at the first missing number, so a gap hides every serial after it. Unlike
    // TDCListedSerials, there is no cap at ten.
    for (int i = 1; settings->valueExists(SettingsKeys::tdcSerial(i)); ++i)
        sns.append(settings->readString(SettingsKeys::tdcSerial(i)));
    return settings->readString(SettingsKeys::kTdcLogToken);
}

QStringList TDCListedSerials()
{
    QStringList serials;
    const std::optional<Settings> settings = Settings::openForReading();
    // Each of the ten numbers is checked on its own, so a gap does not end the list. Serials
    // stored past ten are not returned.
    for (int i = 1; settings && i <= 10; ++i) {
        if (settings->valueExists(SettingsKeys::tdcSerial(i)))
            serials.append(settings->readString(SettingsKeys::tdcSerial(i)));
    }
    return serials;
}
