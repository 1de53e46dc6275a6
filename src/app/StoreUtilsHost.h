#pragma once

// What the store utilities of the "Settings" tab ask of the main window.
class StoreUtilsHost
{
public:
    virtual ~StoreUtilsHost() = default;
    // The details table is rebuilt at its next showing unless current.
    virtual void markDetailsTable(bool current) = 0;
    // The background conversion rewrites store files: it stops before files are put into the store
    // and a new pass starts afterwards.
    virtual void stopBackgroundConversion() = 0;
    virtual void startBackgroundConversion() = 0;
    // Files came into the store: the DAN tab shows when the PDE state file is there now.
    virtual void storeChanged() = 0;
};
