#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// The PO2 cell calibration log of closed-circuit dive computers, kept as .calib files in the store:
// the 507-byte calibration page as read from the device followed by the device serial (int32), one
// file of successful and one of failed calibrations per device and day.
namespace PO2Calibration {

inline constexpr qsizetype kPageSize = 507;
inline constexpr qsizetype kRecordSize = 24;
inline constexpr int kRecordCount = 21;
inline constexpr qsizetype kFileSize = kPageSize + 4;
inline constexpr std::uint16_t kCheckId = 27314;
inline constexpr auto kExtension = ".calib";

// The flash pages that hold the two calibration pages in the current flash layout.
struct PageNumbers
{
    int successful = 0;
    int failed = 0;
};

// Files the page under "serial_day_o.calib" (successful) or "serial_day_f.calib" (failed), replacing
// that day's file; any other page number saves nothing. The serial must be a number.
bool SaveCalibration(const QString &serial, QByteArrayView page, int pageNumber, const PageNumbers &pages,
                     QString *error = nullptr);

// True when the store holds a .calib file; files gets, per device (serials ascending), the newest
// failed and then the newest successful file, as full paths.
bool NewestCalibrationFiles(QStringList *files = nullptr);

// One used calibration record with the serial of its file.
struct Item
{
    std::uint32_t Time = 0; // seconds since 2000-01-01 00:00
    std::array<std::uint16_t, 3> Air{};
    std::array<std::uint16_t, 3> Hi{};
    std::uint16_t AirPressure = 0; // millibar
    std::uint8_t OxygenPercent = 0;
    std::uint8_t State = 0; // bit 7: succeeded
    std::int32_t Serial = 0;

    bool succeeded() const { return (State & 0x80) != 0; }
    bool operator==(const Item &) const = default;
};

// Every used record of every valid calibration file of a folder, each record once, by serial and
// then by time.
QList<Item> LoadCalibrations(const QString &storeFolder);
QList<Item> LoadCalibrations(); // the store folder

} // namespace PO2Calibration
