#pragma once

#include <QByteArray>

// A PO2 calibration page with one record, as a device delivers it: three cells, taken at the given
// device time, passed or failed.
QByteArray calibrationPage(quint32 time, bool ok);
