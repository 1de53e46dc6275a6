#pragma once

#include <QString>

// The diver's details that earlier versions kept in PDE_data.ini, split into the fields the DAN tab
// shows.
struct PdeDetails
{
    QString surname;
    QString firstName;
    QString suffix;
    QString title;
    int dobYear = 0; // 0: not given
    int dobMonth = 0;
    int dobDay = 0;
    QString morf = QStringLiteral("0"); // "1" female, "2" male
    bool phoneGiven = false;            // otherwise the form keeps its defaults
    QString countryCode;
    QString areaCode;
    QString number;
    QString extension;
    QString email;
    QString pdeNumber;
    QString danNumber;

    // From the "Details" values: Name, dob, morf, phone, email, PDE_number, DAN_number.
    static PdeDetails fromValues(const QString &name, const QString &dob, const QString &morf,
                                 const QString &phone, const QString &email, const QString &pdeNumber,
                                 const QString &danNumber);
    // PDE_data.ini in the store; the file's defaults when it is missing or unreadable.
    static PdeDetails read();

    // A phone number of 6 to 8 digits gets a "-" before its last four.
    static QString phoneNumberText(const QString &digits);
};
