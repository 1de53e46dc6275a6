/*
 * Maps a loader error code to a heading and a body joined by "|": codes 1 to 3 have messages, and
 * any other code gives "NoError".
 */
#include "LoadErrorText.h"

QString LoadErrorText(int loadError)
{
    switch (loadError) {
    case 1:
        return QStringLiteral(
            "Cannot access a dive data file from the drive.|The dive log does not have enough "
            "saved data points (too short).");
    case 2:
        return QStringLiteral(
            "Cannot access a dive data file from the drive.|The error is not known at this point.");
    case 3:
        return QStringLiteral(
            "Cannot access a dive data file from the drive.|The data log format is defective.");
    default:
        return QStringLiteral("NoError");
    }
}
