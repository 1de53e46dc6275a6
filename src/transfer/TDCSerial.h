#pragma once

#include <QByteArrayView>
#include <QString>

// TDC-3 serial numbers: four digits, a hyphen and four digits (1803-0022).
namespace TDCSerial {

// What the user typed made into a serial: a hyphen inserted before the fifth character when it is
// missing (18030022 becomes 1803-0022), then cut to nine characters. The result may still be invalid.
QString fromInput(const QString &typed);
// Four digits, a hyphen, four digits, and neither group all zeros.
bool validInput(const QString &serial);
// Four ASCII digits, a hyphen, four ASCII digits: the form a server's answer must use.
bool isSerial(QByteArrayView text);

} // namespace TDCSerial
