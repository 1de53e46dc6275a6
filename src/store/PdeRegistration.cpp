/*
 * Reads every dive state once. For each dive it builds the "serial_number" key the same way
 * diveKeyFromRecord does, and marks the dive as needing a survey unless it is already listed. The
 * first failed write stops the loop, and dives written before it stay written.
 */
#include "PdeRegistration.h"

#include "PdeData.h"

namespace PdeRegistration {

bool RegisterNewDives(const QString &serial, const QList<TNewDiveUpload> &dives, QString *error)
{
    const PdeData::DiveStates known = PdeData::ReadAllStates();
    if (!known.error.isEmpty()) {
        if (error)
            *error = known.error;
        return false;
    }
    for (const TNewDiveUpload &dive : dives) {
        const QString key =
            serial.rightJustified(8, u'0') + u'_' + QString::number(dive.DiveNumber).rightJustified(3, u'0');
        bool registered = false;
        for (qsizetype i = 0; i < known.keys.size(); ++i)
            registered = registered || (known.keys[i] == key && known.states[i] != ssUnknown);
        if (!registered && !PdeData::SetDiveState(key, ssSurveyStart, error))
            return false;
    }
    return true;
}

} // namespace PdeRegistration
