#pragma once

#include "DeviceInstaller.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>

// What cradlekit64 does for a command line: install, then say so in one box (or nothing at all when
// -d or -i is missing), and end with the exit code.
struct CradleKit64Outcome
{
    bool showBox = false;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    int exitCode = 0;
};

CradleKit64Outcome runCradleKit64(const QStringList &arguments, DeviceInstaller &installer);
