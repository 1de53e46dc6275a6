#include "DiveLoader.h"

// Placeholder until the device log decoders land: every file is refused as not yet readable.
namespace {
thread_local int t_loadError = leNotKnown;
thread_local QString t_firmwareText;
} // namespace

bool LoadDiveRecord(const QString &fileName, DiveLoadResult &result)
{
    Q_UNUSED(fileName)
    result = DiveLoadResult();
    t_loadError = leDefective;
    return false;
}

bool LoadDiveRecordFromBytes(QByteArray fileBytes, DiveLoadResult &result)
{
    Q_UNUSED(fileBytes)
    result = DiveLoadResult();
    t_loadError = leDefective;
    return false;
}

int LoadError()
{
    return t_loadError;
}

QString FirmwareText()
{
    return t_firmwareText;
}
