/*
 * Splits the legacy "Details" values into the fields the DAN tab shows. Name and phone are
 * caret-separated. The date of birth is read as yyyymmdd, so "19750314" gives 1975, 3 and 14. read
 * passes the file's defaults for missing keys, and those defaults are chosen so that each one is
 * skipped by the size tests in fromValues.
 */
#include "PdeDetails.h"

#include "IniFile.h"
#include "PdeData.h"

#include <QStringList>

PdeDetails PdeDetails::fromValues(const QString &name, const QString &dob, const QString &morf,
                                  const QString &phone, const QString &email, const QString &pdeNumber,
                                  const QString &danNumber)
{
    PdeDetails details;
    // The default "^^^^^" is exactly 5 characters and is skipped. Field 2 is not read, and missing
    // fields come back empty.
    if (name.size() > 5) {
        const QStringList fields = name.split(u'^');
        details.surname = fields.value(0);
        details.firstName = fields.value(1);
        details.suffix = fields.value(3);
        details.title = fields.value(4);
    }
    if (dob.size() == 8) {
        bool yearOk = false;
        bool monthOk = false;
        bool dayOk = false;
        const int year = dob.left(4).toInt(&yearOk);
        const int month = dob.mid(4, 2).toInt(&monthOk);
        const int day = dob.mid(6, 2).toInt(&dayOk);
        // If any part is not a number, all three stay 0. Month and day are not range-checked.
        if (yearOk && monthOk && dayOk) {
            details.dobYear = year;
            details.dobMonth = month;
            details.dobDay = day;
        }
    }
    details.morf = morf;
    // The default "^^^^" fails the length test, and the placeholder number is treated as not given
    // as well.
    if (phone.size() > 4 && phone != QLatin1String("1^000^0000000^")) {
        const QStringList fields = phone.split(u'^');
        details.phoneGiven = true;
        details.countryCode = fields.value(0);
        details.areaCode = fields.value(1);
        details.number = phoneNumberText(fields.value(2));
        details.extension = fields.value(3);
    }
    details.email = email.toLower();
    details.pdeNumber = pdeNumber;
    details.danNumber = danNumber;
    return details;
}

PdeDetails PdeDetails::read()
{
    const IniFile ini(PdeData::filePath());
    const QString section = QLatin1String(PdeData::kDetailsSection);
    const auto value = [&](const char *key, const char *fallback = "") {
        return ini.readString(section, QLatin1String(key), QLatin1String(fallback));
    };
    return fromValues(value("Name", "^^^^^"), value("dob"), value("morf", "0"), value("phone", "^^^^"),
                      value("email"), value("PDE_number"), value("DAN_number"));
}

QString PdeDetails::phoneNumberText(const QString &digits)
{
    // Example: "5551234" becomes "555-1234" and "12345678" becomes "1234-5678". Five or nine
    // digits come back unchanged.
    if (digits.size() < 6 || digits.size() > 8)
        return digits;
    return digits.left(digits.size() - 4) + u'-' + digits.right(4);
}
