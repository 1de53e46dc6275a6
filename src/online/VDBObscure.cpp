/*
 * Holds the shared obscuring tables and applies them. fromSettings reads both tables as text, with
 * the defaults' own text as the fallback, so a missing setting goes through the same parse and
 * gives the defaults. ObscureRecord works in two stages, digit substitution first and then pair
 * swaps inside 16-byte blocks, and changes the record in place.
 */
#include "VDBObscure.h"

#include "Settings.h"
#include "SettingsKeys.h"

#include <QStringList>

namespace {

// Empty or non-numeric text fails toInt; any value outside 0..limit is refused as well.
std::optional<std::uint8_t> small(const QString &text, int limit)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0 || value > limit)
        return std::nullopt;
    return std::uint8_t(value);
}

// These render the defaults in the settings' own format, so a missing setting parses back into
// them.
QString digitKeyText(const VDBKeys &keys)
{
    QStringList parts;
    for (const std::uint8_t digit : keys.digitKey)
        parts << QString::number(digit);
    return parts.join(u' ');
}

QString swapPairsText(const VDBKeys &keys)
{
    QStringList parts;
    for (const auto &[a, b] : keys.swapPairs)
        parts << QStringLiteral("%1:%2").arg(a).arg(b);
    return parts.join(u' ');
}

} // namespace

VDBKeys VDBKeys::defaults()
{
    return {{7, 3, 9, 0, 4, 8, 1, 6, 2, 5},
            {{{0, 9},
              {1, 14},
              {2, 7},
              {3, 12},
              {4, 11},
              {5, 15},
              {6, 13},
              {8, 10},
              {0, 5},
              {1, 6},
              {2, 11},
              {3, 8},
              {4, 15},
              {7, 14},
              {9, 12},
              {10, 13}}}};
}

std::optional<VDBKeys> VDBKeys::parse(const QString &digitKey, const QString &swapPairs)
{
    VDBKeys keys;
    // SkipEmptyParts allows repeated spaces, but the counts must be exactly ten and sixteen.
    const QStringList digits = digitKey.split(u' ', Qt::SkipEmptyParts);
    const QStringList pairs = swapPairs.split(u' ', Qt::SkipEmptyParts);
    if (digits.size() != qsizetype(keys.digitKey.size()) || pairs.size() != qsizetype(keys.swapPairs.size()))
        return std::nullopt;
    for (size_t i = 0; i < keys.digitKey.size(); ++i) {
        const std::optional<std::uint8_t> digit = small(digits[qsizetype(i)], 9);
        if (!digit)
            return std::nullopt;
        keys.digitKey[i] = *digit;
    }
    for (size_t i = 0; i < keys.swapPairs.size(); ++i) {
        // "3:" splits into "3" and "", and the empty end fails in small.
        const QStringList ends = pairs[qsizetype(i)].split(u':');
        if (ends.size() != 2)
            return std::nullopt;
        const std::optional<std::uint8_t> a = small(ends[0], 15);
        const std::optional<std::uint8_t> b = small(ends[1], 15);
        if (!a || !b)
            return std::nullopt;
        keys.swapPairs[i] = {*a, *b};
    }
    return keys;
}

std::optional<VDBKeys> VDBKeys::fromSettings()
{
    const VDBKeys keys = defaults();
    const std::optional<Settings> settings = Settings::openForReading();
    // Without readable settings the built-in tables are used unchanged.
    if (!settings)
        return keys;
    return parse(settings->readString(SettingsKeys::kVdbDigitKey, digitKeyText(keys)),
                 settings->readString(SettingsKeys::kVdbSwapPairs, swapPairsText(keys)));
}

void ObscureRecord(QByteArray &record, const VDBKeys &keys)
{
    // The key position moves on only at digits and wraps after ten, so other bytes never consume
    // an entry. With an entry of 7, '5' becomes '5'+7, which is above '9', so it becomes '2'.
    size_t position = 0;
    for (char &c : record) {
        if (c < '0' || c > '9')
            continue;
        int digit = c + keys.digitKey[position];
        if (digit > '9')
            digit -= 10;
        c = char(digit);
        position = (position + 1) % keys.digitKey.size();
    }
    size_t counter = 0;
    // A 32-byte record has one block (0, since 16 < 32 but 32 < 32 fails); a 33-byte record has
    // blocks 0 and 16.
    for (qsizetype block = 0; block + 16 < record.size(); block += 16) {
        for (size_t r = 0; r < 16; ++r) {
            // Each block starts one pair further on: block 0 uses pairs 0..15, block 1 uses pairs
            // 1..15 and then 0. The pairs overlap, so their order changes the result.
            const auto &[a, b] = keys.swapPairs[(counter + r) % 16];
            std::swap(record[block + a], record[block + b]);
        }
        counter = (counter + 1) % 16;
    }
}
