#pragma once

#include <QDateTime>

// Date-times as day numbers: whole days since 1899-12-30, the fraction being the time of day. Dive
// records, settings and side files all store them this way.
namespace DayNumber {

double fromDateTime(const QDateTime &dateTime);
QDateTime toDateTime(double dayNumber);
int today();

} // namespace DayNumber
