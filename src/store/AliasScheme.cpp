/*
 * Builds, stores and applies dive aliases. A Scheme is loaded from and saved to settings, and it
 * turns a dive number or start time into an alias. Aliases are cleaned and written as entries of
 * the alias section of an INI map, keyed by dive file name; names that would break the INI syntax
 * are refused. ApplyDefaultAliases gathers every new dive's alias and writes all of them in one
 * call.
 */
#include "AliasScheme.h"

#include "DayNumber.h"
#include "IniFile.h"
#include "LocaleFormats.h"
#include "SerialMap.h"
#include "Settings.h"
#include "SettingsKeys.h"

namespace {

const QString kAliases = QLatin1String(SerialMap::kAliasSection);

// " 12 " gives 12; "abc" or an empty text gives 0.
int numberOrZero(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

namespace AliasScheme {

int Scheme::offset() const
{
    // With addSub on and extraNum "12", this returns 12; with addSub off, always 0.
    return addSub ? numberOrZero(extraNum) : 0;
}

Scheme LoadAliasSettings(Scheme scheme, bool *kindStored)
{
    // When settings cannot be opened, the scheme comes back as given and kindStored stays false.
    if (kindStored)
        *kindStored = false;
    const std::optional<Settings> settings = Settings::openForReading();
    if (!settings)
        return scheme;
    if (settings->valueExists(SettingsKeys::kFilenameAlias)) {
        scheme.kind = settings->readInteger(SettingsKeys::kFilenameAlias);
        if (kindStored)
            *kindStored = true;
    }
    // Each of these reads keeps the scheme's own value when its key is absent.
    scheme.addSub = settings->readBool(SettingsKeys::kFilenameAliasAddSub, scheme.addSub);
    scheme.aliasNum = settings->readString(SettingsKeys::kFilenameAliasNum, scheme.aliasNum);
    scheme.aliasDate = settings->readString(SettingsKeys::kFilenameAliasDate, scheme.aliasDate);
    scheme.extraNum = settings->readString(SettingsKeys::kFilenameAliasExtraNum, scheme.extraNum);
    return scheme;
}

void SaveAliasSettings(const Scheme &scheme)
{
    Settings settings = Settings::openForWriting();
    settings.writeInteger(SettingsKeys::kFilenameAlias, scheme.kind);
    settings.writeBool(SettingsKeys::kFilenameAliasAddSub, scheme.addSub);
    settings.writeString(SettingsKeys::kFilenameAliasNum, scheme.aliasNum);
    settings.writeString(SettingsKeys::kFilenameAliasDate, scheme.aliasDate);
    settings.writeString(SettingsKeys::kFilenameAliasExtraNum, scheme.extraNum);
}

QString exampleText(const Scheme &scheme, QDate today, const QLocale &locale)
{
    switch (scheme.kind) {
    case akDiveNumber:
        // With the default "My dive" and addSub on with "12", this reads " My dive 237" (225 +
        // 12).
        return u' ' + scheme.aliasNum + u' ' + QString::number(225 + scheme.offset());
    case akDate:
        return u' ' + scheme.aliasDate + u' ' +
               locale.toString(today, LocaleFormats::shortDateFormat(locale));
    default:
        // akOff and any unknown kind show a fixed number and today's date in dd-MMM-yyyy.
        return QStringLiteral(" 186 ") + locale.toString(today, QStringLiteral("dd-MMM-yyyy"));
    }
}

QString defaultAlias(const Scheme &scheme, int diveNumber, double diveStartTime, const QLocale &locale)
{
    switch (scheme.kind) {
    case akDiveNumber:
        // Dive 40 with offset 12 becomes "My dive 52".
        return scheme.aliasNum + u' ' + QString::number(diveNumber + scheme.offset());
    case akDate:
        return scheme.aliasDate + u' ' +
               locale.toString(DayNumber::toDateTime(diveStartTime).date(),
                               LocaleFormats::shortDateFormat(locale));
    default:
        return QString();
    }
}

QString cleanAlias(const QString &alias)
{
    QString text = alias;
    // "a\r\nb" becomes "a  b": each break becomes its own blank, and runs of blanks are not
    // collapsed.
    for (QChar &c : text) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return text.trimmed();
}

bool isUsableName(const QString &name)
{
    // Only a ';' in the very first character counts as a comment; brackets and '=' would read as
    // section or key syntax.
    if (name.trimmed().isEmpty() || name.startsWith(u';'))
        return false;
    for (QChar c : name) {
        if (c == u'[' || c == u']' || c == u'=' || c == u'\r' || c == u'\n')
            return false;
    }
    return true;
}

bool SetAlias(const QString &mapPath, const QString &name, const QString &alias, QString *error)
{
    // An unusable name fails without touching error or the map.
    if (!isUsableName(name))
        return false;
    IniFile ini(mapPath);
    const QString text = cleanAlias(alias);
    // Written in place of the old entry: IniFile replaces a key's value where it stands.
    const bool written =
        text.isEmpty() ? (ini.readable() && !ini.valueExists(kAliases, name)) || ini.deleteKey(kAliases, name)
                       : ini.writeString(kAliases, name, text);
    // A blank alias counts as done when the map is readable and has no entry for the name;
    // otherwise the entry is deleted.
    if (!written && error)
        *error = ini.errorString();
    return written;
}

QString Alias(const QString &mapPath, const QString &name)
{
    const IniFile ini(mapPath);
    return ini.readString(kAliases, name);
}

QString ApplyDefaultAliases(const Scheme &scheme, const QList<TNewDiveUpload> &dives, const QString &mapPath,
                            const QLocale &locale, QString *error)
{
    QString result;
    // Under akOff, nothing is written and the result is empty.
    if (scheme.kind == akOff)
        return result;
    QList<std::pair<QString, QString>> entries;
    for (const TNewDiveUpload &dive : dives) {
        const QString alias = defaultAlias(scheme, dive.DiveNumber, dive.DiveData.DiveStartTime, locale);
        // Every alias goes into the result uncleaned, even one that is never written; two dives
        // give "My dive 52, My dive 53, ".
        result += alias + QStringLiteral(", ");
        QString name = dive.FileName;
        // The match is case-sensitive; only a trailing ".nrdive" is cut.
        if (name.endsWith(QLatin1String(".nrdive")))
            name.chop(7);
        if (isUsableName(name) && !cleanAlias(alias).isEmpty())
            entries.append({name, cleanAlias(alias)});
    }
    // All entries go into the map in one write, and error is set only when that write fails.
    if (!entries.isEmpty()) {
        IniFile ini(mapPath);
        if (!ini.writeStrings(kAliases, entries) && error)
            *error = ini.errorString();
    }
    return result;
}

} // namespace AliasScheme
