#pragma once

#include "DiveTypes.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The gas consumption figures of a dive window: the personal tank list (gasmixes.dat), the rows
// chosen per dive (gasmixselect.dat) and the SAC rate of one mix.
namespace GasConsumption {

enum TankParams : std::uint32_t {
    tpSizeCuFt = 1u << 0,
    tpSizeLiter = 1u << 1,
    tpFillPsi = 1u << 2,
    tpFillBar = 1u << 3,
    tpSacCuFt = 1u << 4,
    tpSacLiter = 1u << 5,
};

// What a tank held and gave for one mix: its water volume in litres (twice for twins) and the
// pressures in bar (figures above 400 are taken as psi). None when the pressure did not drop or the
// tank's size in cubic feet has no fill pressure to turn it into a volume.
struct TankUse
{
    double volumeLitres = 0;
    double startBar = 0;
    double endBar = 0;
};
std::optional<TankUse> tankUse(const TTankSize &tank, float StartP, float EndP);

// "= 14.2 lpm" or "= 0.50 cuft/m"; empty when nothing was breathed or the pressure did not drop.
QString CalculateMixSAC(const TTankSize &tank, float StartP, float EndP, const TGasMix &mix,
                        const QLocale &locale = QLocale::system());

// The tank list in file order; none when the file is missing. False when it is there but unreadable.
bool readTankList(const QString &path, std::vector<TTankSize> &tanks, QString *error = nullptr);
// Replaces the file by the list; an empty list leaves no file.
bool writeTankList(const QString &path, const std::vector<TTankSize> &tanks, QString *error = nullptr);
// The list box line of a tank: name, fill pressure and the unit its SAC is shown in.
QString tankListLine(const TTankSize &tank);
// A name not yet in the list: the size text ("x2" for twins), then "(2)", "(3)", ... at most 15 characters.
QString uniqueTankName(const QString &sizeText, bool doubled, const std::vector<TTankSize> &tanks);
// Checks a tank edit: digits and the decimal separator only, not ending in the separator. Empty
// when fine, else the message.
QString checkTankNumber(const QString &text, const QString &fieldName, QChar decimalPoint);

struct DiveKeys
{
    std::int32_t file = 0;
    std::int32_t dive = 0;
};
// The keys of a dive file name; none when the name does not fit the pattern.
std::optional<DiveKeys> diveKeys(const QString &diveFile);

// One remembered panel row: a copy of the tank and the two pressures as typed.
struct GasSelection
{
    static constexpr qsizetype kSize = 52;
    TTankSize tank;
    DiveKeys keys;
    std::int32_t row = 0;
    float startP = 0;
    float endP = 0;
};

// Every record of the file in order; none when it is missing. False when it is there but unreadable.
bool readSelections(const QString &path, std::vector<GasSelection> &records, QString *error = nullptr);
// The records that restore a dive's panel, in file order.
std::vector<GasSelection> selectionsOf(const std::vector<GasSelection> &records, DiveKeys keys);
// Marks the dive's earlier records superseded (both keys 0), appends the rows and replaces the file.
// Never writes over a file that could not be read.
bool saveSelections(const QString &path, DiveKeys keys, const std::vector<GasSelection> &rows,
                    QString *error = nullptr);

} // namespace GasConsumption
