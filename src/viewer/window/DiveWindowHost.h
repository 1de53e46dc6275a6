#pragma once

#include <QRect>
#include <QStringList>

class TFDive;

// What a dive window asks of the main window; the main window implements it.
class DiveWindowHost
{
public:
    virtual ~DiveWindowHost() = default;
    virtual void NextBack(int direction, TFDive *sender) = 0;
    virtual void ExportGraphData(int masterIndex, TFDive *sender) = 0;
    // The main window's LongTime, GasMixesVisible and CustomColor.
    virtual bool longTime() const = 0;
    virtual void setLongTime(bool on) = 0;
    virtual bool gasMixesVisible() const = 0;
    virtual void setGasMixesVisible(bool on) = 0;
    virtual QStringList &customColors() = 0;
    // The program-wide export folder (ends with "/"): where the image, details and export dialogs of
    // every window start. Saving an image moves it.
    virtual QString &exportFolder() = 0;
    // A dive's description changed: the details table needs rebuilding.
    virtual void diveDetailsChanged() = 0;
    virtual QRect mainWindowGeometry() const = 0;
};
