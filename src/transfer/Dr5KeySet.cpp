/*
 * Supplies the key set for descrambling: built-in defaults made once, and a copy of them with any
 * settings values laid over. Each table or key list in the settings replaces its default only when
 * it parses. If one is present but malformed, the whole result is nullopt. Absent values keep the
 * defaults, and so do settings that cannot be opened.
 */
#include "Dr5KeySet.h"

#include "Settings.h"
#include "SettingsKeys.h"

#include <QByteArray>
#include <QStringList>

namespace {

// The built-in tables are a fixed pseudo-random byte sequence, so they need no 1 KB literal.
std::array<std::uint8_t, 512> table(std::uint32_t seed)
{
    std::array<std::uint8_t, 512> t{};
    std::uint32_t x = seed;
    for (std::uint8_t &b : t) {
        // Each byte is bits 11 to 18 of the state after one shift-and-XOR step, so a given seed
        // always yields the same table.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = std::uint8_t(x >> 11);
    }
    return t;
}

Dr5KeySet makeDefaults()
{
    Dr5KeySet keys;
    keys.pageTable = table(0x6D2B79F5u);
    keys.pageKeys = {0x3C6EF372u, 0xA54FF53Au, 0x510E527Fu, 0x9B05688Cu};
    keys.deviceTable = table(0x1F83D9ABu);
    keys.deviceKeys = {0x5BE0CD19u, 0xCBBB9D5Du, 0x629A292Au, 0x152FECD8u};
    return keys;
}

bool parseTable(const QString &text, std::array<std::uint8_t, 512> &out)
{
    const QString trimmed = text.trimmed();
    // Anything but hex digits is rejected first, because fromHex skips characters it cannot read
    // instead of failing.
    for (const QChar c : trimmed) {
        const char16_t u = c.toLower().unicode();
        if (!(u >= u'0' && u <= u'9') && !(u >= u'a' && u <= u'f'))
            return false;
    }
    const QByteArray bytes = QByteArray::fromHex(trimmed.toLatin1());
    // Exactly 1024 digits are required, checked on the text as well as on the decoded bytes.
    if (trimmed.size() != 1024 || bytes.size() != 512)
        return false;
    for (int k = 0; k < 512; ++k)
        out[size_t(k)] = std::uint8_t(bytes[k]);
    return true;
}

bool parseKeys(const QString &text, std::array<std::uint32_t, 4> &out)
{
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return false;
    for (int k = 0; k < 4; ++k) {
        bool ok = false;
        // Base 0 accepts decimal or 0x hex, so "0x10" and "16" both give 16; a value above 32 bits
        // is refused.
        const qulonglong value = parts[k].toULongLong(&ok, 0);
        if (!ok || value > 0xFFFFFFFFull)
            return false;
        out[size_t(k)] = std::uint32_t(value);
    }
    return true;
}

} // namespace

const Dr5KeySet &Dr5KeySet::defaults()
{
    // Built on first use and shared; fromSettings works on a copy.
    static const Dr5KeySet keys = makeDefaults();
    return keys;
}

std::optional<Dr5KeySet> Dr5KeySet::fromSettings()
{
    Dr5KeySet keys = defaults();
    const std::optional<Settings> settings = Settings::openForReading();
    if (!settings)
        return keys;
    if (settings->valueExists(SettingsKeys::kDr5PageTable) &&
        !parseTable(settings->readString(SettingsKeys::kDr5PageTable), keys.pageTable))
        return std::nullopt;
    if (settings->valueExists(SettingsKeys::kDr5PageKeys) &&
        !parseKeys(settings->readString(SettingsKeys::kDr5PageKeys), keys.pageKeys))
        return std::nullopt;
    if (settings->valueExists(SettingsKeys::kDr5DeviceTable) &&
        !parseTable(settings->readString(SettingsKeys::kDr5DeviceTable), keys.deviceTable))
        return std::nullopt;
    if (settings->valueExists(SettingsKeys::kDr5DeviceKeys) &&
        !parseKeys(settings->readString(SettingsKeys::kDr5DeviceKeys), keys.deviceKeys))
        return std::nullopt;
    return keys;
}
