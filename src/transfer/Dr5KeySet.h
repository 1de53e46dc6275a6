#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The key set that descrambles the DR5/VUR data files: a 512-byte table and four key words for the
// flash pages, the same for the device record. It lives in the settings ([DR5Keys] PageTable and
// DeviceTable as 1024 hex digits, PageKeys and DeviceKeys as four numbers in decimal or 0x hex,
// separated by spaces) with built-in defaults.
struct Dr5KeySet
{
    std::array<std::uint8_t, 512> pageTable{};
    std::array<std::uint32_t, 4> pageKeys{};
    std::array<std::uint8_t, 512> deviceTable{};
    std::array<std::uint32_t, 4> deviceKeys{};

    static const Dr5KeySet &defaults();
    // nullopt when a value is present but malformed: descrambling with wrong keys only makes noise.
    static std::optional<Dr5KeySet> fromSettings();
};
