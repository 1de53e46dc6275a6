/*
 * Supplies the addend and six masks used for re-keying, from settings or built-in defaults.
 * fromSettings returns the defaults when settings cannot be opened or neither value is set. When
 * either value is set, the missing one is filled in from the defaults in text form and both go
 * through parse. A single malformed value therefore yields nullopt.
 */
#include "ImportServiceKeys.h"

#include "Settings.h"
#include "SettingsKeys.h"

#include <QStringList>

namespace {

std::optional<std::uint32_t> number(const QString &text)
{
    bool ok = false;
    // Base 0 reads "0x" as hex, a leading 0 as octal and anything else as decimal; values above 32
    // bits, such as "0x100000000", are refused.
    const qulonglong value = text.trimmed().toULongLong(&ok, 0);
    if (!ok || value > 0xFFFFFFFFull)
        return std::nullopt;
    return std::uint32_t(value);
}

} // namespace

ImportServiceKeys ImportServiceKeys::defaults()
{
    return {0x5A17C3E9u, {0x9E3779B9u, 0x7F4A7C15u, 0xC2B2AE35u, 0x27D4EB2Fu, 0x165667B1u, 0xD3A2646Cu}};
}

std::optional<ImportServiceKeys> ImportServiceKeys::parse(const QString &addend, const QString &masks)
{
    ImportServiceKeys keys;
    const std::optional<std::uint32_t> a = number(addend);
    // Repeated spaces are skipped, but exactly six masks are required.
    const QStringList parts = masks.split(u' ', Qt::SkipEmptyParts);
    if (!a || parts.size() != int(keys.masks.size()))
        return std::nullopt;
    keys.addend = *a;
    for (size_t i = 0; i < keys.masks.size(); ++i) {
        const std::optional<std::uint32_t> mask = number(parts[qsizetype(i)]);
        if (!mask)
            return std::nullopt;
        keys.masks[i] = *mask;
    }
    return keys;
}

std::optional<ImportServiceKeys> ImportServiceKeys::fromSettings()
{
    ImportServiceKeys keys = defaults();
    const std::optional<Settings> settings = Settings::openForReading();
    if (!settings || (!settings->valueExists(SettingsKeys::kImportServiceAddend) &&
                      !settings->valueExists(SettingsKeys::kImportServiceMasks)))
        return keys;
    // The defaults are written as 0x hex text so that parse reads them back unchanged.
    QString addend = QStringLiteral("0x") + QString::number(keys.addend, 16);
    QStringList masks;
    for (const std::uint32_t mask : keys.masks)
        masks << QStringLiteral("0x") + QString::number(mask, 16);
    return parse(settings->valueExists(SettingsKeys::kImportServiceAddend)
                     ? settings->readString(SettingsKeys::kImportServiceAddend)
                     : addend,
                 settings->valueExists(SettingsKeys::kImportServiceMasks)
                     ? settings->readString(SettingsKeys::kImportServiceMasks)
                     : masks.join(u' '));
}
