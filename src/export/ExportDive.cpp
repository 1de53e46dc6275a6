/*
 * Loads one dive file through the dive loader and bundles it with its path, its display name, its
 * sample period and its notes; a refused file gives nothing.
 */
#include "ExportDive.h"

#include "DiveDescription.h"
#include "DiveLoader.h"

#include <QFileInfo>

std::optional<ExportDive> loadExportDive(const QString &file)
{
    DiveLoadResult loaded;
    if (!LoadDiveRecord(file, loaded))
        return std::nullopt;
    ExportDive dive;
    dive.file = file;
    dive.name = QFileInfo(file).fileName();
    const qsizetype at = dive.name.indexOf(QLatin1String(".nrdive"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        dive.name.truncate(at);
    dive.X1SamplePeriodx4 = loaded.X1SamplePeriodx4;
    // The notes are read from the description before the dive is moved out of the loader's result.
    dive.notes = DiveDescription::loadLines(loaded.dive.Info.Description, file);
    dive.dive = std::move(loaded.dive);
    return dive;
}
