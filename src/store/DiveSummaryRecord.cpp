/*
 * Converts a DiveSummaryRecord to and from its fixed 384-byte little-endian layout, with each
 * field at a fixed offset and the notes in a 256-byte field at offset 128. encode starts from a
 * zero-filled buffer, so gaps between fields (bytes 72–75, 109–111) and unused notes bytes are
 * written as zero. decode reads the same offsets back. Name passes through Windows-1252 both ways,
 * while DC_sn and Notes stay raw bytes.
 */
#include "DiveSummaryRecord.h"

#include "Ansi.h"
#include "LittleEndian.h"
#include "ShortString.h"

#include <cstring>

namespace {
constexpr qsizetype kNotesOffset = 128;
constexpr qsizetype kNotesFieldSize = 256;
} // namespace

QByteArray DiveSummaryRecord::encode() const
{
    QByteArray b(kSize, '\0');
    LE::putI32(b, 0, InUse);
    // The name is converted to Windows-1252 before the length-limited write, so the limit applies
    // to its bytes.
    ShortString::write(b, 4, Ansi::toAnsi(Name), kNameMaxLength);
    ShortString::write(b, 33, DC_sn, kSerialMaxLength);
    LE::putI32(b, 52, DiveNumber);
    LE::putF64(b, 56, DiveDate);
    LE::putF64(b, 64, DiveLength);
    LE::putF32(b, 76, FN2);
    LE::putF32(b, 80, FO2);
    LE::putF32(b, 84, FHe);
    LE::putF32(b, 88, MaxDepth);
    LE::putF32(b, 92, FirstStopDepth);
    LE::putI32(b, 96, TTS);
    LE::putI32(b, 100, DecoModel);
    LE::putI32(b, 104, ModelParams);
    LE::putU8(b, 108, CircuitType);
    LE::putF32(b, 112, Elevation);
    LE::putI32(b, 116, CNSStart);
    LE::putI32(b, 120, CNSEnd);
    LE::putF32(b, 124, WaterTemp);
    // NUL-terminated; the last byte always stays 0.
    const qsizetype nul = Notes.indexOf('\0');
    // Dropping bytes after an embedded NUL makes the notes that decode reads back equal to the
    // ones written.
    const QByteArray notes = Notes.left(nul < 0 ? Notes.size() : nul).left(kNotesMaxLength);
    std::memcpy(b.data() + kNotesOffset, notes.constData(), size_t(notes.size()));
    return b;
}

DiveSummaryRecord DiveSummaryRecord::decode(QByteArrayView b)
{
    // The size check holds only in debug builds; in a release build, shorter input breaks the
    // precondition and is not caught.
    Q_ASSERT(b.size() >= kSize);
    DiveSummaryRecord r;
    r.InUse = LE::i32(b, 0);
    r.Name = Ansi::fromAnsi(ShortString::read(b, 4, kNameMaxLength));
    r.DC_sn = ShortString::read(b, 33, kSerialMaxLength);
    r.DiveNumber = LE::i32(b, 52);
    r.DiveDate = LE::f64(b, 56);
    r.DiveLength = LE::f64(b, 64);
    r.FN2 = LE::f32(b, 76);
    r.FO2 = LE::f32(b, 80);
    r.FHe = LE::f32(b, 84);
    r.MaxDepth = LE::f32(b, 88);
    r.FirstStopDepth = LE::f32(b, 92);
    r.TTS = LE::i32(b, 96);
    r.DecoModel = LE::i32(b, 100);
    r.ModelParams = LE::i32(b, 104);
    r.CircuitType = LE::u8(b, 108);
    r.Elevation = LE::f32(b, 112);
    r.CNSStart = LE::i32(b, 116);
    r.CNSEnd = LE::i32(b, 120);
    r.WaterTemp = LE::f32(b, 124);
    // A record from elsewhere may lack the terminator: never read past the field.
    const QByteArrayView notes = b.sliced(kNotesOffset, kNotesFieldSize);
    const qsizetype end = notes.indexOf('\0');
    // With no terminator all 256 bytes are taken, so decoded Notes can be 2 bytes longer than
    // kNotesMaxLength.
    r.Notes = notes.first(end < 0 ? kNotesFieldSize : end).toByteArray();
    return r;
}
