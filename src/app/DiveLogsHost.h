#pragma once

#include "DiveList.h"

class QWidget;
class SummaryCache;
class TFDetails;
class TFPO2CalView;
class TFRename;

// What the "Dive logs" tab asks of the main window.
class DiveLogsHost
{
public:
    virtual ~DiveLogsHost() = default;

    // The window the tab's boxes and dialogs open against.
    virtual QWidget *hostWindow() = 0;
    // The list's order as the user chose it.
    virtual DiveList::Options listOrder() const = 0;
    virtual void setListOrder(const DiveList::Options &order) = 0;
    // The dives stored before the PDE survey existed have been registered for it.
    virtual bool oldDivesRegistered() const = 0;
    virtual void setOldDivesRegistered() = 0;
    // The details table is rebuilt at its next showing unless current; the cache knows which.
    virtual void markDetailsTable(bool current) = 0;
    virtual SummaryCache *summaryCache() const = 0;
    virtual TFRename *renameDialog() const = 0;
    virtual TFDetails *detailsWindow() const = 0;
    virtual TFPO2CalView *po2CalView() const = 0;
};
