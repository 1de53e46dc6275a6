/*
 * Holds the graph layers' defaults and moves their colours and on/off flags between a layer array,
 * packed colour values and the two binary settings values. ColorSelections stores four
 * little-endian bytes per layer and ActiveElements one byte per layer, both in layer order.
 * ReadLayerSettings overlays the settings onto whatever the caller passed in, so callers start
 * from defaultLayers or SetDefaultLayers. It also picks black or white text for a background by
 * contrast and lists which layers a check box change turns off.
 */
#include "DrawLayers.h"

#include "LittleEndian.h"
#include "Settings.h"
#include "SettingsKeys.h"

#include <algorithm>
#include <cmath>

namespace {

struct LayerDefault
{
    const char *name;
    int r, g, b;
    bool on;
};

// Entries follow GraphLayer's order, so kDefaults[layer] belongs to that layer, and their names
// feed layerName.
constexpr std::array<LayerDefault, kLayerCount> kDefaults = {{
    {"DiveLine", 0, 0, 0, true},
    {"Deco", 255, 128, 64, true},
    {"InspiredO2", 0, 255, 0, false},
    {"InspiredN2", 128, 128, 0, false},
    {"InspiredHe", 0, 0, 255, false},
    {"ppGrid", 192, 192, 192, false},
    {"DepthGrid", 192, 192, 192, true},
    {"Text", 128, 128, 128, true},
    {"Scenery", 0, 0, 255, true},
    {"ATAGrid", 192, 192, 192, false},
    {"WaterTemp", 255, 0, 255, false},
    {"GasMix", 255, 170, 255, true},
    {"BackGround", 255, 255, 255, false},
    {"Asc/dec rate", 0, 128, 0, false},
    {"TimeToSurf", 255, 190, 160, false},
    {"Bookmark", 255, 255, 0, false},
    {"PO2 cells", 128, 128, 128, false},
}};

} // namespace

QString layerName(int layer)
{
    if (layer < 0 || layer >= kLayerCount)
        return {};
    return QString::fromLatin1(kDefaults[layer].name);
}

QColor colorFromValue(std::uint32_t value)
{
    // For example 0x00FF8040 unpacks to red 0x40, green 0x80 and blue 0xFF; the top byte is
    // ignored.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

std::uint32_t colorValue(const QColor &color)
{
    return std::uint32_t(color.red()) | (std::uint32_t(color.green()) << 8) |
           (std::uint32_t(color.blue()) << 16);
}

QColor layerColor(const TDrawLayerDetailsArray &layers, int layer)
{
    // Unlike layerName, layer is not range-checked here.
    return colorFromValue(layers[layer].Color);
}

void SetDefaultLayers(TDrawLayerDetailsArray &layers)
{
    for (int i = 0; i < kLayerCount; ++i) {
        const LayerDefault &d = kDefaults[i];
        layers[i].Color = std::uint32_t(d.r) | (std::uint32_t(d.g) << 8) | (std::uint32_t(d.b) << 16);
        layers[i].Selected = d.on;
    }
}

namespace {

double relativeLuminance(const QColor &c)
{
    const auto channel = [](double v) {
        // Turns an sRGB channel in 0 to 1 into linear light, straight below 0.03928 and a power
        // curve above.
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Black against white gives (1 + 0.05) / (0 + 0.05) = 21; equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableTextOn(const QColor &background)
{
    // Ties go to black.
    return contrastRatio(background, Qt::black) >= contrastRatio(background, Qt::white) ? QColor(Qt::black)
                                                                                        : QColor(Qt::white);
}

TDrawLayerDetailsArray defaultLayers()
{
    TDrawLayerDetailsArray layers;
    SetDefaultLayers(layers);
    return layers;
}

void applyLayerValues(TDrawLayerDetailsArray &layers, const std::optional<QByteArray> &colorSelections,
                      const std::optional<QByteArray> &activeElements)
{
    if (!colorSelections)
        return;
    const qsizetype colorSize = colorSelections->size();
    // Colours are taken only for a whole number of 4-byte entries, at most 17 of them; a shorter
    // value sets only the leading layers, e.g. 8 bytes set layers 0 and 1 and leave the rest as
    // they were.
    if (colorSize > 0 && colorSize % 4 == 0 && colorSize <= 4 * kLayerCount) {
        for (qsizetype i = 0; i < colorSize / 4; ++i)
            layers[i].Color = LE::u32(*colorSelections, 4 * i);
    }
    // The flags are read even when the colour value was ignored for its size; 1 to 17 bytes set
    // that many leading layers, and any nonzero byte turns a layer on.
    if (activeElements) {
        const qsizetype activeSize = activeElements->size();
        if (activeSize >= 1 && activeSize <= kLayerCount) {
            for (qsizetype i = 0; i < activeSize; ++i)
                layers[i].Selected = activeElements->at(i) != 0;
        }
    }
}

QByteArray colorSelectionsValue(const TDrawLayerDetailsArray &layers)
{
    QByteArray value(4 * kLayerCount, '\0');
    for (int i = 0; i < kLayerCount; ++i)
        LE::putU32(value, 4 * i, layers[i].Color);
    return value;
}

QByteArray activeElementsValue(const TDrawLayerDetailsArray &layers)
{
    QByteArray value(kLayerCount, '\0');
    for (int i = 0; i < kLayerCount; ++i)
        value[i] = layers[i].Selected ? 1 : 0;
    return value;
}

void ReadLayerSettings(TDrawLayerDetailsArray &layers)
{
    const std::optional<Settings> settings = Settings::openForReading();
    // Without ColorSelections nothing is read, not even ActiveElements, so the layers keep what
    // the caller put in.
    if (!settings || !settings->valueExists(SettingsKeys::kColorSelections))
        return;
    std::optional<QByteArray> active;
    if (settings->valueExists(SettingsKeys::kActiveElements))
        active = settings->readBinary(SettingsKeys::kActiveElements);
    applyLayerValues(layers, settings->readBinary(SettingsKeys::kColorSelections), active);
}

void SaveLayerSettings(const TDrawLayerDetailsArray &layers)
{
    Settings settings = Settings::openForWriting();
    // Both values are written in full, 68 and 17 bytes, so a later read overlays every layer.
    settings.writeBinary(SettingsKeys::kColorSelections, colorSelectionsValue(layers));
    settings.writeBinary(SettingsKeys::kActiveElements, activeElementsValue(layers));
    settings.sync();
}

std::vector<int> layersClearedBy(int layer, bool checked)
{
    // Unchecking a box clears nothing.
    if (!checked)
        return {};
    switch (layer) {
    case glDepthGrid:
        return {glATAGrid};
    case glATAGrid:
        return {glDepthGrid};
    case glWaterTemp:
        // Checking the temperature line clears the three inspired gas lines; checking any of those
        // or the PO2 cells clears the temperature line, while checking the temperature line leaves
        // the PO2 cells as they are.
        return {glInspiredO2, glInspiredN2, glInspiredHe};
    case glInspiredO2:
    case glInspiredN2:
    case glInspiredHe:
    case glPO2Cells:
        return {glWaterTemp};
    default:
        return {};
    }
}
