/*
 * Builds a 507-byte page filled with 0xFF. It writes the little-endian time at offset 0, six
 * 16-bit cell values and further fixed fields, with 0x80 at byte 23 only when ok.
 */
#include "CalibrationPage.h"

#include <QtEndian>

#include <cstring>

QByteArray calibrationPage(quint32 time, bool ok)
{
    QByteArray b(507, char(0xFF));
    const auto put16 = [&](int offset, quint16 v) {
        v = qToLittleEndian(v);
        std::memcpy(b.data() + offset, &v, 2);
    };
    const quint32 t = qToLittleEndian(time);
    std::memcpy(b.data(), &t, 4);
    for (int c = 0; c < 3; ++c) {
        put16(4 + 2 * c, 200);
        put16(12 + 2 * c, 1000);
    }
    put16(20, 1013);
    b[22] = char(98);
    b[23] = char(ok ? 0x80 : 0);
    put16(504, 27314);
    b[506] = 1;
    return b;
}
