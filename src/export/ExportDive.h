#pragma once

#include "DiveRecord.h"

#include <QString>
#include <QStringList>

#include <optional>

// One loaded dive as the exports and the log book see it.
struct ExportDive
{
    QString file; // the dive file's path
    QString name; // its name without folder and without ".nrdive" and what follows
    TSWDive dive;
    int X1SamplePeriodx4 = 4;
    std::optional<QStringList> notes; // the description's items, else the notes file's lines
};

// Reads a stored dive through the dive loader; nothing when the loader refuses it.
std::optional<ExportDive> loadExportDive(const QString &file);
