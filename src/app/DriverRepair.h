#pragma once

#include "UsbDriverChecks.h"

#include <QPoint>
#include <QString>

#include <functional>

#include <memory>
#include <optional>

class QWidget;

// The X1 attachment's driver repair as the "Retrieve dives" tab offers it: whether "Install Drivers"
// shows, what the button does, and the repair offered when an X1 transfer starts. Boxes are placed
// relative to the main window. Owns the driver checks, so what they wrote goes when this goes.
class DriverRepair
{
public:
    DriverRepair(QWidget *mainWindow, std::unique_ptr<UsbDriverChecks> checks, bool skipDriverChecks);

    // The checks of a running system: sysfs, the drivers folder (ends with "/"), the temporary folder,
    // and the installer and driver package the program carries.
    static std::unique_ptr<UsbDriverChecks> systemChecks(const QString &driversFolder);

    // Whether "Install Drivers" shows while the X1 is chosen.
    bool installDriversVisible();

    struct InstallOutcome
    {
        QString stateText;  // for the tab's state label
        bool buttonVisible; // whether "Install Drivers" stays
    };
    // "Install Drivers" pressed; nullopt when driver checks are switched off. showState gets the
    // state text before the installer starts.
    std::optional<InstallOutcome> installDrivers(const std::function<void(const QString &)> &showState = {});

    // Offers and performs a repair before an X1 transfer. True when errors were found; repaired
    // then tells whether they were put right.
    bool repair(bool &repaired);

    // The hidden forced install: the driver files, then the installer for that product ID.
    void forcedInstall(std::uint16_t pid);

    // Set when the store holds the file that switches the driver checks off.
    bool skipDriverChecks() const { return m_skipDriverChecks; }

    // What an X1 transfer start checks, after its repair.
    bool noDriverInstalled();
    bool attachmentMissing();

    UsbDriverChecks &checks() { return *m_checks; }

private:
    QPoint installerPosition() const;

    QWidget *m_mainWindow;
    std::unique_ptr<UsbDriverChecks> m_checks;
    bool m_skipDriverChecks;
};
