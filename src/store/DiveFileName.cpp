/*
 * Builds dive file names from serial, dive number and date, and recognises demonstration dives by
 * name.
 */
#include "DiveFileName.h"

QString diveFileSerial(const QString &serial)
{
    QString text = serial;
    text.remove(u'-');
    return text.rightJustified(8, u'0');
}

// Serial "12-345" and dive 7 begin "00012345_007_". Numbers above 999 keep every digit.
QString diveFileName(const QString &serial, int diveNumber, const QDate &startDate, const QLocale &locale)
{
    return diveFileSerial(serial) + u'_' + QString::number(diveNumber).rightJustified(3, u'0') + u'_' +
           locale.toString(startDate, QStringLiteral("dd-MMM-yyyy")) + QLatin1String(kDiveFileExtension);
}

bool isDemoDive(const QString &fileName)
{
    return fileName.contains(QLatin1String("DemoDive"));
}
