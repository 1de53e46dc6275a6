/*
 * Reads one six-byte gas entry field by field, and gives depth per atmosphere for a unit system
 * and water type from the fixed tables.
 */
#include "DeviceLog.h"

#include "LittleEndian.h"

TLogGasStruct readLogGas(QByteArrayView b, qsizetype o)
{
    TLogGasStruct gas;
    gas.set_pt = LE::u8(b, o);
    gas.f_N2 = static_cast<std::int8_t>(LE::u8(b, o + 1));
    gas.f_He = static_cast<std::int8_t>(LE::u8(b, o + 2));
    gas.from_depth = static_cast<std::int8_t>(LE::u8(b, o + 3));
    gas.GasSet = LE::u8(b, o + 4);
    gas.Table_Index = LE::u8(b, o + 5);
    return gas;
}

namespace DeviceLogTables {

double waterDensity(int waterTypeIndex)
{
    if (waterTypeIndex < 0 || waterTypeIndex >= int(kWaterDensity.size()))
        return kWaterDensity[0];
    return kWaterDensity[size_t(waterTypeIndex)];
}

// Metric, index 3: 10.337 / 1.025 ≈ 10.085.
float baseUnits(bool imperial, int waterTypeIndex)
{
    return float((imperial ? kDepthPerAtmImperial : kDepthPerAtmMetric) / waterDensity(waterTypeIndex));
}

} // namespace DeviceLogTables
