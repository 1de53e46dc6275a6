#include "TDCTokenStore.h"

#include "Settings.h"

namespace {

const QString kToken = QStringLiteral("Logtoken");

QString serialValue(int i)
{
    return QStringLiteral("TDC-3_sn_") + QString::number(i);
}

} // namespace

QString TDC3divelogacess(bool Erase, const QString &token, QStringList &sns)
{
    const bool store = !token.isEmpty() && !sns.isEmpty();
    if (Erase || store) {
        Settings settings = Settings::openForWriting();
        if (Erase) {
            settings.deleteValue(kToken);
            // The dialog lists ten, but more may have been registered: none may outlive the token.
            for (int i = 1; i <= 10 || settings.valueExists(serialValue(i)); ++i)
                settings.deleteValue(serialValue(i));
        }
        if (store) {
            settings.writeString(kToken, token);
            for (qsizetype i = 0; i < sns.size(); ++i)
                settings.writeString(serialValue(int(i) + 1), sns.at(i));
        }
    }
    // Reading never creates the settings file.
    const std::optional<Settings> settings = Settings::openForReading();
    if (!settings || !settings->valueExists(kToken))
        return {};
    sns.clear();
    for (int i = 1; settings->valueExists(serialValue(i)); ++i)
        sns.append(settings->readString(serialValue(i)));
    return settings->readString(kToken);
}

QStringList TDCListedSerials()
{
    QStringList serials;
    const std::optional<Settings> settings = Settings::openForReading();
    for (int i = 1; settings && i <= 10; ++i) {
        if (settings->valueExists(serialValue(i)))
            serials.append(settings->readString(serialValue(i)));
    }
    return serials;
}
