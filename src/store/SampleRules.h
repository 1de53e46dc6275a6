#pragma once

#include "DeviceLog.h"
#include "DiveRecord.h"

#include <vector>

// The sample rules both device log layouts share: depth units, the breathing gas of a sample on open
// and closed circuit, the gas-group switch list and the bridging of decompression gaps.
namespace SampleRules {

float depthFromCm(int centimetres, bool imperial);
// Whole metres or feet.
float firstStopDepthFromCm(int centimetres, bool imperial);

// Ambient pressure in atmospheres at a depth given in the record's depth unit.
double ambientPressure(float depth, float baseUnits, int surfaceMillibar);

// Fills the gas fractions, setpoint, inspired fractions, partial pressures and circuit of a sample.
// sensorDriven: the closed-circuit loop is steered by the sample's oxygen sensors.
void applyGas(TDiveSeg &seg, const TLogGasStruct &gas, int setpointCentibar, bool sensorDriven, double pa);

// Collects (group, sample index) pairs: a pair is added when the group changes, at most 31 of them,
// and the list always ends with group 255.
class BailSwapRecorder
{
public:
    BailSwapRecorder();
    void record(int group, int index);
    const TBailSwap &list() const { return m_list; }

private:
    TBailSwap m_list{};
    int m_count = 0;
    int m_lastGroup = 0;
};

// Segments between two decompression stops whose stop vanished for at most two minutes take the
// next stop's depth, time and time to surface. A longer gap stays as the device logged it.
void bridgeDecoGaps(std::vector<TDiveSeg> &segments, int segCount, int samplePeriodx4);

} // namespace SampleRules
