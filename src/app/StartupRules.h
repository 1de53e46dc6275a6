#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// The main window's start-up and shut-down rules, kept free of widgets so they can be checked alone.
namespace StartupRules {

// The saved window placement: "state,left,top,width,height" (state 0 normal, 1 minimised, 2 maximised).
struct FormPos
{
    int state = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

FormPos parseFormPos(const QString &text);
QString formPosText(const FormPos &pos);

// Only the position is restored, and only where the whole window still fits on the screen.
struct Placement
{
    std::optional<int> left;
    std::optional<int> top;
};
Placement placement(const FormPos &pos, QSize windowSize, QSize screenSize);

// Product version with two decimals: "1.9" shows as "1.09".
QString versionText(const QString &productVersion);

// "USB" unless a "COMn" switch (n 1..16, lowest wins) or --port=PATH names the port.
QString comPort(const QStringList &arguments);
// The DR5/VUR volume named by --volume=PATH (the last one wins); empty when none is named.
QString volumeSwitch(const QStringList &arguments);

// The numbers i of the older downloaded installers "nrdlm<i>.exe" to delete for this version.
QList<int> oldInstallerNumbers(const QString &version);
// Where downloaded installers may lie: the current folder, the folder above the data root and the
// downloads folder; empty entries are left out.
QStringList oldInstallerFolders(const QString &currentFolder, const QString &dataRoot,
                                const QString &downloads);

// The update reminder: when it is due and what to store for the next one.
struct VersionCheckPlan
{
    std::optional<int> nextCheckDay; // value to write to NewVersionCheck
    bool checkNow = false;
};
VersionCheckPlan planVersionCheck(std::optional<int> storedDay, int today);

// The 16 custom colour entries of the colour dialogs, all white.
QStringList defaultCustomColors();

// Where the USB driver files go; empty when there is no base folder.
QString usbDriverFolder(const QString &baseFolder);

// A web link's caption may omit the scheme; the shell is always given a full address.
QString webAddress(const QString &caption);
QString mailAddress(const QString &caption, bool diveComputerQuestion);

} // namespace StartupRules
