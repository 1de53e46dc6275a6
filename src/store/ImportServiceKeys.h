#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The addend and the six masks the import service shares with the program for re-keying legacy
// server-keyed dive files. They live in the settings ([ImportService] Addend and Masks, numbers in
// decimal or 0x hex, the masks separated by spaces) with built-in defaults.
struct ImportServiceKeys
{
    std::uint32_t addend = 0;
    std::array<std::uint32_t, 6> masks{};

    static ImportServiceKeys defaults();
    // nullopt when a value is present but malformed: re-keying with wrong keys would help no one.
    static std::optional<ImportServiceKeys> fromSettings();
    // Parses the settings' text forms; nullopt when either is malformed.
    static std::optional<ImportServiceKeys> parse(const QString &addend, const QString &masks);
};
