/*
 * Names a sample's breathing gas for display from its oxygen and helium fractions, and exposes the
 * raw fractions for comparing two samples. GasMixName tries its cases in order and the first match
 * wins. percent formats each fraction as a locale-aware percentage with at most one decimal.
 */
#include "GasMix.h"

#include <cmath>

namespace {

// The "0.#" picture: one decimal at most, none when it is zero.
QString percent(double fraction, const QLocale &locale)
{
    // Example: 0.32 gives "32.0", then "32"; a tiny negative value rounds to "-0.0", then "-0",
    // then "0".
    QString text = QString::number(fraction * 100.0, 'f', 1);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    const QString point = locale.decimalPoint();
    if (point != QLatin1String("."))
        text.replace(u'.', point);
    return text;
}

} // namespace

SegmentGas SegmentMix(const TDiveSeg &seg)
{
    return {seg.FO2, seg.FHe, seg.FN2};
}

QString GasMixName(const TDiveSeg &seg, const QLocale &locale)
{
    const double o2 = seg.FO2;
    const double he = seg.FHe;
    QString name;
    // Air allows ±0.002 around 0.209, so 0.21 counts as air, while oxygen needs exactly 1.
    if (std::fabs(o2 - 0.209) < 0.002 && he == 0)
        name = QStringLiteral("Air");
    else if (o2 == 1 && he == 0)
        name = QStringLiteral("Oxygen");
    else if (he == 0)
        name = percent(o2, locale) + QStringLiteral(" Nitrox");
    else if (std::fabs(he + o2 - 1) < 0.001)
        name = percent(o2, locale) + u'/' + percent(he, locale) + QStringLiteral(" HeliOx");
    else if (o2 > 0.209)
        name = percent(o2, locale) + u'/' + percent(he, locale) + QStringLiteral(" Triox");
    else
        name = percent(o2, locale) + u'/' + percent(he, locale) + QStringLiteral(" Trimix");
    if (seg.CircuitType == ctClosed)
        name += QStringLiteral(" diluent");
    return name;
}
