#include "SampleRules.h"

#include "Rounding.h"

#include <algorithm>

namespace SampleRules {

namespace {
constexpr double kFeetPerCentimetre = 0.032809;
constexpr double kMillibarPerAtm = 1013.25;
} // namespace

float depthFromCm(int centimetres, bool imperial)
{
    return imperial ? float(centimetres * kFeetPerCentimetre) : float(centimetres / 100.0);
}

float firstStopDepthFromCm(int centimetres, bool imperial)
{
    if (imperial)
        return float(static_cast<int>((centimetres + 5) * kFeetPerCentimetre));
    return float(centimetres / 100);
}

double ambientPressure(float depth, float baseUnits, int surfaceMillibar)
{
    return double(depth) / double(baseUnits) + surfaceMillibar / kMillibarPerAtm;
}

void applyGas(TDiveSeg &seg, const TLogGasStruct &gas, int setpointCentibar, bool sensorDriven, double pa)
{
    seg.FO2 = float((100 - gas.f_N2 - gas.f_He) / 100.0);
    seg.FN2 = float(gas.f_N2 / 100.0);
    seg.FHe = float(gas.f_He / 100.0);
    const double fo2 = seg.FO2;
    const double fn2 = seg.FN2;
    const double fhe = seg.FHe;

    double infO2 = fo2;
    double infN2 = fn2;
    double infHe = fhe;
    double ppO2 = fo2 * pa;
    if (setpointCentibar == 0) {
        seg.CircuitType = ctOpen;
        seg.SP = -1;
    } else {
        seg.CircuitType = ctClosed;
        seg.SP = float(setpointCentibar / 100.0);
        const double sp = seg.SP;
        const double inert = fn2 + fhe;
        const auto diluteInerts = [&] {
            infN2 = fn2 - (infO2 - fo2) * fn2 / inert;
            infHe = fhe - (infO2 - fo2) * fhe / inert;
        };
        if (sensorDriven) {
            infO2 = sp >= pa ? 1.0 : sp / pa;
            if (infO2 < 1 && inert > 0)
                diluteInerts();
            else
                infN2 = infHe = 0;
            ppO2 = sp;
        } else {
            if (inert <= 0 || sp >= pa) {
                infO2 = 1;
                infN2 = infHe = 0;
            } else {
                infO2 = sp / pa;
                diluteInerts();
            }
            ppO2 = infO2 == 1 ? pa : sp;
        }
    }
    seg.InfO2 = float(infO2);
    seg.InfN2 = float(infN2);
    seg.InfHe = float(infHe);
    seg.ppO2 = float(ppO2);
    seg.ppN2 = float(infN2 * pa);
    seg.ppHe = float(infHe * pa);
}

BailSwapRecorder::BailSwapRecorder()
{
    m_list[0] = {kBailSwapEnd, 0};
}

void BailSwapRecorder::record(int group, int index)
{
    constexpr int kMaxPairs = 31;
    if (group == m_lastGroup || m_count >= kMaxPairs)
        return;
    m_list[size_t(m_count)] = {group, index};
    ++m_count;
    m_list[size_t(m_count)] = {kBailSwapEnd, 0};
    m_lastGroup = group;
}

void bridgeDecoGaps(std::vector<TDiveSeg> &segments, int segCount, int samplePeriodx4)
{
    if (samplePeriodx4 <= 0 || segCount > int(segments.size()))
        return;
    const int window = int(roundHalfEven(120.0 / (samplePeriodx4 / 4.0)));
    const int last = segCount - 3;
    bool hadStop = false;
    int i = 1;
    while (i <= last) {
        if (segments[size_t(i)].FirstStopDepth > 0) {
            hadStop = true;
            ++i;
            continue;
        }
        if (!hadStop) {
            ++i;
            continue;
        }
        const int reach = std::min(i + window, last);
        int next = i + 1;
        while (next <= reach && !(segments[size_t(next)].FirstStopDepth > 0))
            ++next;
        if (next <= reach) {
            const TDiveSeg &stop = segments[size_t(next)];
            for (int k = i; k < next; ++k) {
                segments[size_t(k)].FirstStopDepth = stop.FirstStopDepth;
                segments[size_t(k)].FirstStopTime = stop.FirstStopTime;
                segments[size_t(k)].TTS = stop.TTS;
            }
            i = next;
        } else {
            // The whole run stays: skip to its end so that no later part of it is filled.
            while (i <= last && !(segments[size_t(i)].FirstStopDepth > 0))
                ++i;
        }
    }
}

} // namespace SampleRules
