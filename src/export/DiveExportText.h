#pragma once

#include "DiveRecord.h"

#include <QLocale>
#include <QString>
#include <QStringList>

// A dive's sample file (one line per sample, the column names first) and its summary file.
struct DiveExportText
{
    QByteArray samplesFile; // the file's bytes: 8-bit text, each line ended CR LF
    QStringList summary;
};

// Fills both for one loaded dive. fileName names the dive file (its folder is ignored);
// extension ".csv" (any case) turns the tabs between the fields into the locale's list separator.
DiveExportText BuildDiveExportText(const QString &fileName, const QString &extension, const TSWDive &dive,
                                   int X1SamplePeriodx4, const QLocale &locale = QLocale::system());

// "Dive: " of the summary: the dive number part of a store name.
QString exportDiveName(const QString &fileName);

// Lines as 8-bit text, each ended CR LF.
QByteArray exportFileBytes(const QStringList &lines);
