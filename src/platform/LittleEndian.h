/*
 * Reads and writes integers and IEEE floats stored little-endian at byte offsets, whatever the
 * host's byte order. Reads go through get and writes through put. Both copy with memcpy, so
 * offsets need no alignment. Neither checks bounds: offset plus the value's size must lie inside
 * the bytes, and put never grows the array.
 */
#pragma once

#include <QByteArray>
#include <QtEndian>

#include <bit>
#include <cstdint>
#include <cstring>

// Field access at fixed offsets of little-endian binary records. Callers check the record's size
// once; these helpers only move bytes.
namespace LE {

template<typename T> T get(QByteArrayView bytes, qsizetype offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    // Bytes 34 12 at the offset read as the uint16_t 0x1234.
    return qFromLittleEndian(value);
}

template<typename T> void put(QByteArray &bytes, qsizetype offset, T value)
{
    value = qToLittleEndian(value);
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

inline std::uint8_t u8(QByteArrayView b, qsizetype o)
{
    return static_cast<std::uint8_t>(b[o]);
}
inline std::uint16_t u16(QByteArrayView b, qsizetype o)
{
    return get<std::uint16_t>(b, o);
}
inline std::int16_t i16(QByteArrayView b, qsizetype o)
{
    return get<std::int16_t>(b, o);
}
inline std::uint32_t u32(QByteArrayView b, qsizetype o)
{
    return get<std::uint32_t>(b, o);
}
inline std::int32_t i32(QByteArrayView b, qsizetype o)
{
    return get<std::int32_t>(b, o);
}
inline float f32(QByteArrayView b, qsizetype o)
{
    // Floating-point values travel as unsigned integers of the same size, so the byte swap acts on
    // plain bits and bit_cast then reinterprets them unchanged; f64 and the put side work the same
    // way.
    return std::bit_cast<float>(get<std::uint32_t>(b, o));
}
inline double f64(QByteArrayView b, qsizetype o)
{
    return std::bit_cast<double>(get<std::uint64_t>(b, o));
}

inline void putU8(QByteArray &b, qsizetype o, std::uint8_t v)
{
    b[o] = static_cast<char>(v);
}
inline void putU16(QByteArray &b, qsizetype o, std::uint16_t v)
{
    put(b, o, v);
}
inline void putI16(QByteArray &b, qsizetype o, std::int16_t v)
{
    put(b, o, v);
}
inline void putU32(QByteArray &b, qsizetype o, std::uint32_t v)
{
    put(b, o, v);
}
inline void putI32(QByteArray &b, qsizetype o, std::int32_t v)
{
    put(b, o, v);
}
inline void putF32(QByteArray &b, qsizetype o, float v)
{
    put(b, o, std::bit_cast<std::uint32_t>(v));
}
inline void putF64(QByteArray &b, qsizetype o, double v)
{
    put(b, o, std::bit_cast<std::uint64_t>(v));
}

} // namespace LE
