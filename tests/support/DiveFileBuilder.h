#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

// Wraps a device log into a dive file: the 256-byte description block, the log, sealed unless asked
// otherwise, under the store's name for the dive (serial _ number _ date .nrdive).
//   DiveFileBuilder(log).serial("4711").diveNumber(3).date({2024, 3, 12}).writeTo(storeFolder)
class DiveFileBuilder
{
public:
    explicit DiveFileBuilder(QByteArray deviceLog);

    DiveFileBuilder &description(const QByteArray &notes); // at most 255 bytes are kept
    DiveFileBuilder &serial(const QString &serial);
    DiveFileBuilder &diveNumber(int number);
    DiveFileBuilder &date(const QDate &date);
    DiveFileBuilder &plain(bool on = true); // legacy form: the payload itself, not sealed

    QByteArray payload() const;
    QByteArray bytes() const; // the file's content
    QString fileName() const; // month names of the C locale
    // Writes the file into the folder (which ends with a separator) and returns its path.
    QString writeTo(const QString &folder) const;

private:
    QByteArray m_log;
    QByteArray m_description;
    QString m_serial = QStringLiteral("4711");
    int m_diveNumber = 1;
    QDate m_date = QDate(2024, 3, 12);
    bool m_plain = false;
};
