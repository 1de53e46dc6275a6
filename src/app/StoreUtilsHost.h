#pragma once

// What the store utilities of the "Settings" tab ask of the main window.
class StoreUtilsHost
{
public:
    virtual ~StoreUtilsHost() = default;
    // The details table is rebuilt at its next showing unless current.
    virtual void markDetailsTable(bool current) = 0;
    // A new pass of the background conversion over the store.
    virtual void startBackgroundConversion() = 0;
};
