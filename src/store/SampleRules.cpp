/*
 * Helpers for processing dive samples. They convert gas percentages into fractions, keep a
 * bail-swap list with an end marker after its last pair, and bridge short runs without a stop
 * between samples that have one. GapBridger needs step to be called for each index in rising
 * order, because each fill is written on the call after it is found.
 */
#include "SampleRules.h"

#include "Rounding.h"

namespace SampleRules {

GasFractions gasFractions(const TLogGasStruct &gas)
{
    // Example: f_N2 50 and f_He 20 give O2 0.3, N2 0.5 and He 0.2.
    return {float((100 - gas.f_N2 - gas.f_He) / 100.0), float(gas.f_N2 / 100.0), float(gas.f_He / 100.0)};
}

std::array<GasFractions, kGasSlotCount + 1> gasFractionTable(const GasSlots &slots)
{
    std::array<GasFractions, kGasSlotCount + 1> table{};
    for (size_t i = 0; i < slots.size(); ++i)
        table[i] = gasFractions(slots[i]);
    // The extra last entry comes from a default-constructed gas, for use as a fallback slot.
    table[kGasSlotCount] = gasFractions(TLogGasStruct{});
    return table;
}

BailSwapRecorder::BailSwapRecorder()
{
    // The list starts with the end marker, so an empty list still terminates.
    m_list[0] = {kBailSwapEnd, 0};
}

void BailSwapRecorder::add(int group, int index)
{
    constexpr int kMaxPairs = 31;
    // After 31 pairs, further adds are ignored. Each add rewrites the end marker just after the
    // new pair.
    if (m_count >= kMaxPairs)
        return;
    m_list[size_t(m_count)] = {group, index};
    ++m_count;
    m_list[size_t(m_count)] = {kBailSwapEnd, 0};
    m_lastGroup = group;
}

GapBridger::GapBridger(bool enabled, int samplePeriodx4) : m_enabled(enabled && samplePeriodx4 > 0)
{
    if (m_enabled)
        m_window = int(roundHalfEven(120.0 / (samplePeriodx4 / 4.0)));
}

void GapBridger::step(std::vector<TDiveSeg> &segments, int index)
{
    // A fill found on the previous call is written now, copying the stop values of the segment
    // that ended the run.
    if (m_fillStop >= 0) {
        const TDiveSeg &stop = segments[size_t(m_fillStop)];
        for (int k = m_fillFrom; k < m_fillStop; ++k) {
            TDiveSeg &seg = segments[size_t(k)];
            seg.FirstStopDepth = stop.FirstStopDepth;
            seg.FirstStopTime = stop.FirstStopTime;
            seg.TTS = stop.TTS;
        }
        m_fillStop = -1;
    }
    if (segments[size_t(index)].FirstStopDepth > 0) {
        // Example, with a window of 12: a stop at 10, no stop at 11 to 15, and a stop at 16. The
        // run starts at 11, 16 - 11 = 5 is within the window, and 11 to 15 are filled on the next
        // call.
        if (m_runStart >= 0 && index - m_runStart <= m_window) {
            m_fillFrom = m_runStart;
            m_fillStop = index;
        }
        m_runStart = -1;
        m_hadStop = true;
    } else if (m_hadStop && m_runStart < 0) {
        m_runStart = index;
    }
}

} // namespace SampleRules
