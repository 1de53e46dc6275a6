/*
 * Defines the "list" and "rename" commands. list reads the store's dive listing with the stored
 * options and prints file, display text, alias and date key per dive, as TAB-separated text or as
 * a JSON array. rename sets a dive's alias in the serial map file once the name is checked against
 * the store.
 */
#include "Commands.h"

#include "AliasScheme.h"
#include "DiveFileName.h"
#include "DiveList.h"
#include "Folders.h"
#include "SerialMap.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Cli {
namespace {

// Searches the alias list for the entry at this index; a dive without one gets an empty alias.
QString aliasOf(const DiveList::Listing &listing, int index)
{
    for (const TFileNameAlias &a : listing.FileNameAlias) {
        if (a.Index == index)
            return a.Alias;
    }
    return QString();
}

int list(const QStringList &arguments)
{
    // Only the single argument "--json" selects JSON; anything else given is a usage error.
    const bool json = arguments == QStringList{QStringLiteral("--json")};
    if (!arguments.isEmpty() && !json)
        return fail(ExitUsage, QStringLiteral("usage: nrdlm-cli list [--json]"));
    const DiveList::Listing listing =
        DiveList::listStore(Folders::current().storeFolder, DiveList::storedOptions());
    if (json) {
        QJsonArray dives;
        // MasterFileList, displayTexts and dateKeys are parallel lists, read at the same index.
        for (int i = 0; i < listing.MasterFileList.size(); ++i) {
            dives.append(QJsonObject{{QStringLiteral("file"), listing.MasterFileList[i]},
                                     {QStringLiteral("display"), listing.displayTexts[i]},
                                     {QStringLiteral("alias"), aliasOf(listing, i)},
                                     {QStringLiteral("dateKey"), listing.dateKeys[i]}});
        }
        out() << QJsonDocument(dives).toJson(QJsonDocument::Indented);
    } else if (listing.empty()) {
        out() << QLatin1String(DiveList::kEmptyNotice) << '\n';
    } else {
        for (int i = 0; i < listing.MasterFileList.size(); ++i) {
            out() << listing.MasterFileList[i] << '\t' << listing.displayTexts[i] << '\t'
                  << aliasOf(listing, i) << '\t' << listing.dateKeys[i] << '\n';
        }
    }
    out().flush();
    // An alias error does not stop the listing; it is reported after the output, with ExitFailure.
    if (!listing.aliasError.isEmpty())
        return fail(ExitFailure, listing.aliasError);
    return ExitOk;
}

int rename(const QStringList &arguments)
{
    if (arguments.size() != 2)
        return fail(ExitUsage, QStringLiteral("usage: nrdlm-cli rename NAME ALIAS"));
    QString name = arguments[0];
    // A trailing dive extension is dropped, so "NAME" and "NAME" plus the extension name the same
    // dive.
    if (name.endsWith(QLatin1String(kDiveFileExtension)))
        name.chop(qsizetype(qstrlen(kDiveFileExtension)));
    // Only a dive of the store can be renamed; a name with a folder in it is not one.
    const QString file = Folders::current().storeFolder + name + QLatin1String(kDiveFileExtension);
    // The name must have no '/' or '\\', must pass the alias scheme's name check, and must exist
    // as a file in the store folder.
    if (name.contains(u'/') || name.contains(u'\\') || !AliasScheme::isUsableName(name) ||
        !QFileInfo(file).isFile())
        return fail(ExitRefused, name + QStringLiteral(": no such dive in the store"));
    QString error;
    // The alias is written to the serial map file under the name without its extension.
    if (!AliasScheme::SetAlias(SerialMap::filePath(), name, arguments[1], &error))
        return fail(ExitFailure, error);
    return ExitOk;
}

} // namespace

Command listCommand()
{
    return {QStringLiteral("list"), QStringLiteral("[--json]"),
            QStringLiteral(
                "List the stored dives as the Dive logs tab does: file, display text, alias, date key."),
            list};
}

Command renameCommand()
{
    return {QStringLiteral("rename"), QStringLiteral("NAME ALIAS"),
            QStringLiteral("Give a stored dive a display name; a blank ALIAS removes it."), rename};
}

} // namespace Cli
