#pragma once

#include "DiveRecord.h"

#include <QLocale>
#include <QString>

#include <array>

// The dive window's 4 x 3 summary grid as texts: cells[column][row].
struct SummaryGridInput
{
    const TDiveData *info = nullptr;
    bool IsTDCDive = false;
    bool LongTime = false; // show times with seconds
    QString firmwareText;
};

using SummaryCells = std::array<std::array<QString, 3>, 4>;

SummaryCells summaryCells(const SummaryGridInput &input, const QLocale &locale = QLocale::system());

// Pieces of the grid, also used on their own.
QString surfaceIntervalText(int minutes);
QString runtimeText(double start, double end, bool longTime, const QLocale &locale = QLocale::system());
QString tdcBatteryText(std::int32_t start, std::int32_t end, std::uint32_t errors);
QString modelText(const TDiveData &info);
