#pragma once

#include "DeviceLog.h"
#include "DiveRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

// The sample rules both device log layouts share: depth units, the breathing gas of a sample on open
// and closed circuit, the gas-group switch list and the bridging of decompression gaps. The per-sample
// functions are inline: they run once for every sample of every dive that is opened.
namespace SampleRules {

// A gas table slot's fractions, worked out once per dive rather than once per sample.
struct GasFractions
{
    float FO2 = 1;
    float FN2 = 0;
    float FHe = 0;
};

GasFractions gasFractions(const TLogGasStruct &gas);
std::array<GasFractions, kGasSlotCount + 1> gasFractionTable(const GasSlots &slots); // last: an empty slot

// The per-dive constants of the depth and pressure rules.
class DepthRules
{
public:
    DepthRules(bool imperial, float baseUnits, int surfaceMillibar)
        : m_imperial(imperial), m_baseUnits(baseUnits), m_surfaceAtm(surfaceMillibar / 1013.25)
    {}

    // Centimetres as metres (multiplying by 0.01 gives the same float as dividing by 100 for every
    // 16-bit value) or feet.
    float depth(int centimetres) const
    {
        return m_imperial ? float(centimetres * kFeetPerCentimetre) : float(centimetres * 0.01);
    }
    // Whole metres or feet.
    float firstStopDepth(int centimetres) const
    {
        return m_imperial ? float(static_cast<int>((centimetres + 5) * kFeetPerCentimetre))
                          : float(centimetres / 100);
    }
    // Ambient pressure in atmospheres.
    double ambientPressure(float depth) const { return double(depth) / m_baseUnits + m_surfaceAtm; }

private:
    static constexpr double kFeetPerCentimetre = 0.032809;
    bool m_imperial;
    double m_baseUnits; // a float widened once
    double m_surfaceAtm;
};

inline float setpointBar(int centibar)
{
    static constexpr auto kTable = [] {
        std::array<float, 256> table{};
        for (int i = 0; i < 256; ++i)
            table[size_t(i)] = float(i / 100.0);
        return table;
    }();
    return kTable[size_t(centibar & 0xFF)];
}

// The depth-dependent gas fields of a sample.
struct GasAtDepth
{
    float InfO2 = 0, InfN2 = 0, InfHe = 0, ppO2 = 0, ppN2 = 0, ppHe = 0;

    // The segment keeps these fields in this order: two wide stores rather than six.
    void to(TDiveSeg &seg) const { std::memcpy(static_cast<void *>(&seg.InfO2), this, sizeof(GasAtDepth)); }
};
static_assert(std::is_trivially_copyable_v<TDiveSeg> && std::is_standard_layout_v<TDiveSeg> &&
              offsetof(TDiveSeg, ppHe) - offsetof(TDiveSeg, InfO2) == offsetof(GasAtDepth, ppHe) &&
              sizeof(GasAtDepth) == 6 * sizeof(float));

// The fields of a breathing state: gas fractions, setpoint and circuit.
inline void applyBreathing(TDiveSeg &seg, const GasFractions &gas, int setpointCentibar)
{
    seg.FO2 = gas.FO2;
    seg.FN2 = gas.FN2;
    seg.FHe = gas.FHe;
    seg.CircuitType = setpointCentibar == 0 ? ctOpen : ctClosed;
    seg.SP = setpointCentibar == 0 ? -1.0f : setpointBar(setpointCentibar);
}

// The gas fields at a depth in one breathing state (gas, setpoint, sensor use), with what does not
// depend on the depth worked out once: depths change with nearly every sample.
class BreathingGas
{
public:
    BreathingGas() : BreathingGas(GasFractions{}, 0, false) {}
    // sensorDriven: the closed-circuit loop is steered by the sample's oxygen sensors.
    BreathingGas(const GasFractions &gas, int setpointCentibar, bool sensorDriven)
        : m_gas(gas), m_fo2(gas.FO2), m_fn2(gas.FN2), m_fhe(gas.FHe), m_inert(m_fn2 + m_fhe),
          m_sp(setpointBar(setpointCentibar)), m_open(setpointCentibar == 0), m_sensorDriven(sensorDriven)
    {}

    // The inspired fractions and partial pressures at ambient pressure pa (atmospheres). Returned by
    // value so that the fields go from registers straight into the segment and the cache.
    Q_ALWAYS_INLINE GasAtDepth at(double pa) const
    {
        if (m_open)
            return {m_gas.FO2, m_gas.FN2, m_gas.FHe, float(m_fo2 * pa), float(m_fn2 * pa), float(m_fhe * pa)};
        double infO2 = 1;
        double infN2 = 0;
        double infHe = 0;
        double ppO2 = m_sp;
        const auto diluteInerts = [&] {
            infN2 = m_fn2 - (infO2 - m_fo2) * m_fn2 / m_inert;
            infHe = m_fhe - (infO2 - m_fo2) * m_fhe / m_inert;
        };
        if (m_sensorDriven) {
            if (m_sp < pa)
                infO2 = m_sp / pa;
            if (infO2 < 1 && m_inert > 0)
                diluteInerts();
        } else {
            if (m_inert > 0 && m_sp < pa) {
                infO2 = m_sp / pa;
                diluteInerts();
            }
            if (infO2 == 1)
                ppO2 = pa;
        }
        return {float(infO2), float(infN2), float(infHe), float(ppO2), float(infN2 * pa), float(infHe * pa)};
    }

private:
    GasFractions m_gas;
    double m_fo2;
    double m_fn2;
    double m_fhe;
    double m_inert;
    double m_sp;
    bool m_open;
    bool m_sensorDriven;
};

// The depth-dependent gas fields by depth, for one breathing state (gas, setpoint, sensor use): depths
// recur all through a dive, and working the fields out takes several divisions.
class GasByDepth
{
public:
    // A new breathing state: what is kept no longer holds.
    void forget() { ++m_generation; }
    const GasAtDepth *find(std::uint32_t depth) const
    {
        const Entry &known = m_entries[depth % m_entries.size()];
        return known.generation == m_generation && known.depth == depth ? &known.gas : nullptr;
    }
    void keep(const GasAtDepth &gas, std::uint32_t depth)
    {
        m_entries[depth % m_entries.size()] = {depth, m_generation, gas};
    }

private:
    struct Entry
    {
        std::uint32_t depth = 0;
        std::uint32_t generation = 0; // 0: never filled, so the cache's own generation starts at 1
        GasAtDepth gas;
    };
    std::array<Entry, 1024> m_entries{};
    // A dive has far fewer breathing states than 2^32 - 1 (its samples are capped), so this never wraps
    // back to 0.
    std::uint32_t m_generation = 1;
};

// Collects (group, sample index) pairs: a pair is added when the group changes, at most 31 of them,
// and the list always ends with group 255.
class BailSwapRecorder
{
public:
    BailSwapRecorder();
    void record(int group, int index)
    {
        if (group != m_lastGroup)
            add(group, index);
    }
    const TBailSwap &list() const { return m_list; }

private:
    void add(int group, int index);

    TBailSwap m_list{};
    int m_count = 0;
    int m_lastGroup = 0;
};

// Segments between two decompression stops whose stop vanished for at most two minutes take the
// next stop's depth, time and time to surface; a longer gap stays as the device logged it, and so does
// a gap closed only by the last sample. Works while the samples are decoded, so that a long dive's
// segments are not walked a second time.
class GapBridger
{
public:
    GapBridger(bool enabled, int samplePeriodx4);
    // After segment `index` (the samples count from 1) has been appended; hasStop: its first stop
    // depth is above 0, as the decoder knows without reading it back.
    void add(std::vector<TDiveSeg> &segments, int index, bool hasStop)
    {
        const bool stop = m_enabled && hasStop;
        // Most samples neither close a run nor start one, and no filled run is pending.
        if (settled(stop))
            return;
        if (m_fillStop < 0 && stop && m_runStart < 0) {
            m_hadStop = true;
            return;
        }
        step(segments, index);
    }
    // Whether adding a segment with or without a stop would change nothing: a decoder can leave out
    // the samples of a run that only changes depth once this holds.
    bool settled(bool stop) const
    {
        if (!m_enabled)
            return true;
        if (m_fillStop >= 0)
            return false;
        return stop ? (m_runStart < 0 && m_hadStop) : (m_runStart >= 0 || !m_hadStop);
    }

private:
    void step(std::vector<TDiveSeg> &segments, int index);

    bool m_enabled;
    int m_window = 0;
    bool m_hadStop = false;
    int m_runStart = -1;
    int m_fillFrom = -1; // a run to fill once its closing stop proves not to be the last sample
    int m_fillStop = -1;
};

} // namespace SampleRules
