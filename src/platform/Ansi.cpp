#include "Ansi.h"

#include <QString>

#include <algorithm>
#include <array>

namespace {

// Code points of 0x80..0x9F; 0 marks the five bytes Windows-1252 leaves undefined, which map to the
// same C1 control code as Latin-1 so that any byte survives a round trip.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t decodeByte(unsigned char b)
{
    if (b >= 0x80 && b <= 0x9F && kHighControls[b - 0x80] != 0)
        return kHighControls[b - 0x80];
    return b;
}

// The Windows-1252 byte of c, or -1 when it has none.
int exactByte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        const char16_t mapped = kHighControls[i] != 0 ? kHighControls[i] : char16_t(0x80 + i);
        if (mapped == c)
            return int(0x80 + i);
    }
    return -1;
}

// Characters that locales and typed text bring along which look like one Windows-1252 character:
// the minus sign of many locales (U+2212), their spaces and apostrophes.
struct Nearest
{
    char16_t from;
    char to;
};
constexpr Nearest kNearest[] = {
    {0x02B9, '\''},   {0x02BA, '"'},    {0x02BB, '\x91'}, {0x02BC, '\x92'}, {0x02C8, '\''}, {0x2000, ' '},
    {0x2001, ' '},    {0x2002, ' '},    {0x2003, ' '},    {0x2004, ' '},    {0x2005, ' '},  {0x2006, ' '},
    {0x2007, '\xA0'}, {0x2008, ' '},    {0x2009, ' '},    {0x200A, ' '},    {0x2010, '-'},  {0x2011, '-'},
    {0x2012, '\x96'}, {0x2015, '\x97'}, {0x201B, '\x91'}, {0x201F, '\x93'}, {0x2024, '.'},  {0x2027, '\xB7'},
    {0x202F, '\xA0'}, {0x2032, '\''},   {0x2033, '"'},    {0x2039, '\x8B'}, {0x2044, '/'},  {0x205F, ' '},
    {0x2212, '-'},    {0x2215, '/'},    {0x2219, '\xB7'}, {0x2236, ':'},    {0x223C, '~'},  {0x22C5, '\xB7'},
    {0x3000, ' '},    {0xFF0D, '-'},
};

// Marks without width of their own (direction marks that right-to-left locales put around a sign,
// zero-width spaces, the byte-order mark) are left out.
bool isInvisible(char16_t c)
{
    return c == 0x061C || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
}

// The byte c is written as: its own, the nearest look-alike, or its letter without accents ("č" as
// "c"); '?' only when nothing fits.
char encodeChar(char16_t c)
{
    if (const int exact = exactByte(c); exact >= 0)
        return char(exact);
    for (const Nearest &n : kNearest) {
        if (n.from == c)
            return n.to;
    }
    const QString decomposed = QString(QChar(c)).normalized(QString::NormalizationForm_KD);
    const bool accentsOnly = std::all_of(decomposed.begin() + std::min<qsizetype>(1, decomposed.size()),
                                         decomposed.end(), [](QChar mark) { return mark.isMark(); });
    if (!decomposed.isEmpty() && decomposed.at(0) != QChar(c) && accentsOnly) {
        const int base = exactByte(decomposed.at(0).unicode());
        if (base >= 0x20)
            return char(base);
    }
    return '?';
}

} // namespace

namespace Ansi {

QString fromAnsi(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char b : bytes)
        *out++ = QChar(decodeByte(static_cast<unsigned char>(b)));
    return text;
}

QByteArray toAnsi(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            *out++ = '?'; // one character beyond the 16-bit range, none of which the code page holds
            ++i;
        } else if (!isInvisible(c.unicode())) {
            *out++ = encodeChar(c.unicode());
        }
    }
    bytes.truncate(out - bytes.data());
    return bytes;
}

} // namespace Ansi
