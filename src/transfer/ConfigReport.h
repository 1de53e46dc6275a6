#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// The dive computer's settings as the "Config" tab shows them, built from the configuration record a
// transfer read: 740 bytes from an X1, 424 bytes from a DR5/VUR.
namespace ConfigReport {

inline constexpr int kX1RecordSize = 740;
inline constexpr int kDr5RecordSize = 424;
inline constexpr auto kX1FileName = "LastConfig.x1";
inline constexpr auto kDr5FileName = "LastConfig.dr5";

enum class Device { X1, DR5 };

// 1 to 3 for the X1 record layouts, 4 for the DR5/VUR record, 0 when neither record is valid.
int recordVersion(QByteArrayView x1Record, QByteArrayView dr5Record);

// The X1 firmware text as a number: "4.11" (digit, separator, two digits) or the four digits the
// attachment sends ("0411"); nothing when it reads as neither.
std::optional<double> firmwareNumber(const QString &firmware);

struct Report
{
    enum Outcome {
        NoRecord,    // the memo keeps what it shows
        BadFirmware, // the firmware text is not a number; error says so
        OldFirmware, // the memo shows only the firmware line
        Built,
    };
    Outcome outcome = NoRecord;
    QStringList lines; // the memo's lines when shown
    QString error;
};

// The memo after a transfer of that device. Records shorter than their size read as 0xFF beyond
// their end; the firmware text matters for the X1 only, and an empty one passes.
Report build(Device device, QByteArrayView x1Record, QByteArrayView dr5Record, const QString &firmware,
             const QLocale &locale = QLocale::system());

// The memo before any transfer delivered a configuration.
QStringList placeholder();

} // namespace ConfigReport
