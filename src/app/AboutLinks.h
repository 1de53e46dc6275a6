#pragma once

#include <QString>

// The addresses shown on the About tab. They are settings (group "Links") so a distributor can point
// them elsewhere; the defaults are the makers' placeholders.
struct AboutLinks
{
    QString makerWeb;
    QString makerMail;
    QString dodozavirurWeb;
    QString tdcWeb;
    QString tdcMail;
    QString hollerbeckWeb;
    QString hollerbeckMail;

    static AboutLinks fromSettings();
};
