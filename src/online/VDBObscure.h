#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

// The two tables the program shares with the online dive database for obscuring upload records: a
// digit key of ten entries (0-9) and sixteen pairs of byte positions (0-15) to exchange. They are
// settings ([DiveDatabase] DigitKey, ten digits separated by spaces, and SwapPairs, sixteen "a:b"
// separated by spaces) with built-in defaults, so they can follow the server.
struct VDBKeys
{
    std::array<std::uint8_t, 10> digitKey{};
    std::array<std::pair<std::uint8_t, std::uint8_t>, 16> swapPairs{};

    static VDBKeys defaults();
    // nullopt when a value is present but malformed: records the server cannot read help no one.
    static std::optional<VDBKeys> fromSettings();
    static std::optional<VDBKeys> parse(const QString &digitKey, const QString &swapPairs);
};

// Obscures a record in place: every ASCII digit gets the next key entry added (modulo 10), then every
// 16-byte block that has at least one byte after it has its byte pairs exchanged.
void ObscureRecord(QByteArray &record, const VDBKeys &keys);
