#pragma once

#include <QString>

// The figures of the bookmark dialog and menu.
namespace BookmarkEdit {

// The dive time under a point of the scroll box, in seconds rounded down to 5 s and never below the
// start of the dive. diveTime is the header's DiveTime in minutes; range is the scroll range (the
// scroll box width when it is below 2); xrspare the graph's unused width right of the last sample.
int newMarkSeconds(int diveTime, int x, int scrollPosition, int range, int xrspare);
// One step of the dialog's up-downs; never below zero, no upper limit.
int stepSeconds(int seconds, int step, bool up);
// " 03:25"
QString timeText(int seconds);
// "03:25  comment", the caption of a bookmark in the "Delete bookmarks" menu.
QString deleteCaption(int seconds, const QString &comment);

} // namespace BookmarkEdit
