#pragma once

#include "DiveTypes.h"

#include <QList>
#include <QString>

// New X1 dives registered with DAN PDE as needing a survey, after a transfer that saved them.
namespace PdeRegistration {

// serial: the X1's serial number. A dive already listed with a state other than 0 keeps it. False,
// with the reason in error, when the state file could not be read or written.
bool RegisterNewDives(const QString &serial, const QList<TNewDiveUpload> &dives, QString *error = nullptr);

} // namespace PdeRegistration
