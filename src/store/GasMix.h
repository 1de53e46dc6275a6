#pragma once

#include "DiveRecord.h"

#include <QLocale>
#include <QString>

struct SegmentGas
{
    double FO2 = 0;
    double FHe = 0;
    double FN2 = 0;
};

// The gas of one sample, for comparing the gases of two samples.
SegmentGas SegmentMix(const TDiveSeg &seg);

// "Air", "Oxygen", "32 Nitrox", "80/20 HeliOx", "25/25 Triox", "18/45 Trimix"; " diluent" follows on
// closed circuit. Percentages use the locale's decimal separator.
QString GasMixName(const TDiveSeg &seg, const QLocale &locale = QLocale::system());
