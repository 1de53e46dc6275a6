/*
 * Builds a dive file from a device log: payload() puts the description, cut to 255 bytes and
 * padded with zeros to a 256-byte block, in front of the log, bytes() seals that payload with
 * SealDiveStream unless plain() was set, and writeTo() stores bytes() under fileName() through
 * AtomicFile. The setters return the builder so calls chain.
 */
#include "DiveFileBuilder.h"

#include "AtomicFile.h"
#include "DiveFileName.h"
#include "DiveStream.h"

#include <QLocale>

#include <cstring>

DiveFileBuilder::DiveFileBuilder(QByteArray deviceLog) : m_log(std::move(deviceLog)) {}

DiveFileBuilder &DiveFileBuilder::description(const QByteArray &notes)
{
    // The comma operator stores the value first, then yields the builder for chaining.
    return m_description = notes, *this;
}
DiveFileBuilder &DiveFileBuilder::serial(const QString &serial)
{
    return m_serial = serial, *this;
}
DiveFileBuilder &DiveFileBuilder::diveNumber(int number)
{
    return m_diveNumber = number, *this;
}
DiveFileBuilder &DiveFileBuilder::date(const QDate &date)
{
    return m_date = date, *this;
}
DiveFileBuilder &DiveFileBuilder::plain(bool on)
{
    return m_plain = on, *this;
}

QByteArray DiveFileBuilder::payload() const
{
    QByteArray out(256, '\0');
    // At most 255 bytes are copied into the 256 zero bytes, so the block's last byte always stays
    // zero; a 300-byte note keeps bytes 0 to 254 and byte 255 is 0.
    std::memcpy(out.data(), m_description.constData(), size_t(qMin<qsizetype>(m_description.size(), 255)));
    return out + m_log;
}

QByteArray DiveFileBuilder::bytes() const
{
    QByteArray out = payload();
    if (!m_plain)
        SealDiveStream(out);
    return out;
}

QString DiveFileBuilder::fileName() const
{
    return diveFileName(m_serial, m_diveNumber, m_date, QLocale::c());
}

QString DiveFileBuilder::writeTo(const QString &folder) const
{
    const QString path = folder + fileName();
    // An empty path tells the caller that AtomicFile::write failed.
    return AtomicFile::write(path, bytes()) ? path : QString();
}
