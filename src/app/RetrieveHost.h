#pragma once

#include "DiveTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ConfigReport {
struct Report;
}
class DriverRepair;
class QWidget;

// What the "Retrieve dives" tab asks of the main window.
class RetrieveHost
{
public:
    virtual ~RetrieveHost() = default;

    virtual QWidget *hostWindow() = 0;
    virtual QString comPort() const = 0;
    virtual QString driversFolder() const = 0;
    // The X1 attachment's driver checks; none before the window has read its settings.
    virtual DriverRepair *driverRepair() const = 0;
    // The DR5/VUR volume named on the command line (--volume=PATH), empty when none.
    virtual QString dr5VolumeSwitch() const = 0;
    // While set, the tabs stay where they are.
    virtual void setConnection(bool open) = 0;
    // A transfer starts: the details window hides and its table is rebuilt at its next showing.
    virtual void transferStarting() = 0;
    // The new dives as the user names them (numbers, or default aliases given now), each with ", ".
    virtual QString newDiveNames(const QList<TNewDiveUpload> &dives) = 0;
    // Shows "Dive logs", which lists the store anew; returns its dive file names.
    virtual QStringList showDiveLogs() = 0;
    // New dives were registered for the PDE survey: the DAN tab shows when its state file is there.
    virtual void storeChanged() = 0;
    // The online database upload after a transfer, as the user chose it.
    virtual void requestDatabaseUpload() = 0;
    virtual void showConfigReport(const ConfigReport::Report &report) = 0;
};
