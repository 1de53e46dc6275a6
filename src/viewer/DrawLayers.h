#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The 17 graph layers: each an on/off flag and a colour. A dive window holds its own copy; the
// settings hold the defaults for windows opened later.

enum GraphLayer {
    glDiveLine = 0,
    glDeco = 1,
    glInspiredO2 = 2,
    glInspiredN2 = 3,
    glInspiredHe = 4,
    glPpGrid = 5,
    glDepthGrid = 6,
    glText = 7,
    glScenery = 8,
    glATAGrid = 9,
    glWaterTemp = 10,
    glGasMix = 11,
    glBackGround = 12,
    glAscDecRate = 13,
    glTimeToSurf = 14,
    glBookmark = 15,
    glPO2Cells = 16,
};
constexpr int kLayerCount = 17;

struct TDrawLayerDetails
{
    std::uint32_t Color = 0; // red in the low byte, then green, then blue
    bool Selected = false;
    bool operator==(const TDrawLayerDetails &) const = default;
};
using TDrawLayerDetailsArray = std::array<TDrawLayerDetails, kLayerCount>;

QString layerName(int layer);
QColor layerColor(const TDrawLayerDetailsArray &layers, int layer);
std::uint32_t colorValue(const QColor &color);
QColor colorFromValue(std::uint32_t value);

// The contrast ratio of two colours as WCAG defines it (1 to 21), and black or white, whichever
// reads better on the background.
double contrastRatio(const QColor &a, const QColor &b);
QColor readableTextOn(const QColor &background);

void SetDefaultLayers(TDrawLayerDetailsArray &layers);
TDrawLayerDetailsArray defaultLayers();

// Overlays the two settings values onto layers; values of a size outside their rules are ignored.
// colorSelections absent (nullopt) means nothing is read at all.
void applyLayerValues(TDrawLayerDetailsArray &layers, const std::optional<QByteArray> &colorSelections,
                      const std::optional<QByteArray> &activeElements);
QByteArray colorSelectionsValue(const TDrawLayerDetailsArray &layers);
QByteArray activeElementsValue(const TDrawLayerDetailsArray &layers);

// Defaults overlaid with the settings' ColorSelections and ActiveElements.
void ReadLayerSettings(TDrawLayerDetailsArray &layers);
void SaveLayerSettings(const TDrawLayerDetailsArray &layers);

// The layers a change of one check box clears: checking one of a pair of rival grids clears the
// other, the temperature line and the pressure lines share the right-hand scale.
std::vector<int> layersClearedBy(int layer, bool checked);
