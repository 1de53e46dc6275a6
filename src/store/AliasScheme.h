#pragma once

#include "DiveTypes.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>

// Display names of dives (the alias section of sn_map.ini) and the scheme that names newly
// transferred dives automatically.
namespace AliasScheme {

// The radio button tags of the rename dialog.
enum Kind { akOff = 0, akDiveNumber = 1, akDate = 2 };

struct Scheme
{
    int kind = akOff;
    bool addSub = false;
    QString aliasNum = QStringLiteral("My dive");
    QString aliasDate = QStringLiteral("Fred");
    QString extraNum = QStringLiteral("12");

    // The offset added to dive numbers: extraNum when the check box is on, 0 if it is not a number.
    int offset() const;
};

// Values FilenameAlias, FilenameAliasAddSub, FilenameAliasNum, FilenameAliasDate and
// FilenameAliasExtraNum; each one absent keeps the value given. kindStored says whether
// FilenameAlias was present.
Scheme LoadAliasSettings(Scheme scheme, bool *kindStored = nullptr);
void SaveAliasSettings(const Scheme &scheme);

QString exampleText(const Scheme &scheme, QDate today, const QLocale &locale = QLocale::system());
// The alias a new dive gets; empty under akOff.
QString defaultAlias(const Scheme &scheme, int diveNumber, double diveStartTime,
                     const QLocale &locale = QLocale::system());

// Line breaks would split the INI line; they become blanks. The result is trimmed.
QString cleanAlias(const QString &alias);
// A dive file name can name an alias entry only when it holds no brackets, "=" or line breaks
// and does not read as a comment.
bool isUsableName(const QString &name);

// Replaces a dive's alias; a blank alias only removes it. False when nothing could be written, with
// the reason in error when the map could not be read or written (it is left as it is then).
bool SetAlias(const QString &mapPath, const QString &name, const QString &alias, QString *error = nullptr);
QString Alias(const QString &mapPath, const QString &name);

// Gives every new dive its default alias and returns the aliases, each followed by ", ". error gets
// why the map could not take them.
QString ApplyDefaultAliases(const Scheme &scheme, const QList<TNewDiveUpload> &dives, const QString &mapPath,
                            const QLocale &locale = QLocale::system(), QString *error = nullptr);

} // namespace AliasScheme
