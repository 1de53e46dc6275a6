/*
 * Turns a list of dive files into the formats chosen in the export dialog: one UDDF document for
 * all the dives, plus comma-separated samples and a text summary for each dive. ExportDives feeds
 * the UDDF writer in two passes, first the gas mixes of every dive and then each dive's profile.
 * It queues every file on a FileWriteQueue, whose results become the outcome's written paths and
 * errors. A dive that fails to load in the gas pass is not loaded again and is reported as failed.
 */
#include "DiveExport.h"

#include "DiveExportText.h"
#include "FileWriteQueue.h"
#include "Uddf32Document.h"

#include <QFileInfo>

#include <memory>
#include <optional>
#include <set>

namespace {

QString withoutSerialPrefix(const QString &name)
{
    // A prefix is dropped only when the first underscore is at index 8. "ABCDEFGH_0412" gives
    // "0412", while "AB_0412" stays as it is.
    return name.indexOf(u'_') == 8 ? name.mid(9) : name;
}

// An alias becomes a file name in the chosen folder: it must not name another folder.
QString aliasFileName(const QString &alias)
{
    QString name = alias;
    for (QChar &c : name) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    }
    // "a/b" becomes "a_b". A name of one or two dots would name the folder itself or its parent,
    // so it becomes "_".
    return name == QLatin1String(".") || name == QLatin1String("..") ? QStringLiteral("_") : name;
}

std::unique_ptr<UddfWriter> uddfWriter(const ExportRequest &request, ExportOutcome &outcome)
{
    if (request.filter == efAllTypes || request.filter == efUddf30)
        return std::make_unique<UddfDocument>(request.generator, int(request.files.size()));
    if (request.filter != efUddf32)
        return nullptr;
    // The tanks of the dives whose gas panel was filled in; without them the dives still go out.
    std::vector<GasConsumption::GasSelection> gasPanels;
    QString error;
    // A gas selection file that cannot be read is added to the write errors, and the UDDF 3.2
    // writer is still made.
    if (!GasConsumption::readSelections(request.gasSelectionFile, gasPanels, &error))
        outcome.writeErrors << request.gasSelectionFile + QStringLiteral(": ") + error +
                                   QStringLiteral(" (the tank data was left out)");
    return std::make_unique<Uddf32Document>(request.generator, std::move(gasPanels));
}

QString uddfPath(const ExportRequest &request, const QString &folder)
{
    if (request.files.size() == 1) {
        QString name = QFileInfo(request.chosenFile).fileName();
        // Cuts at the first ".uddf" in any case and adds it back, so "trip.UDDF" and "trip" both
        // give "trip.uddf".
        const qsizetype at = name.indexOf(QLatin1String(".uddf"), 0, Qt::CaseInsensitive);
        if (at >= 0)
            name.truncate(at);
        return folder + name + QStringLiteral(".uddf");
    }
    // With several files, the document is named after the base names of the first and last, e.g.
    // "0412_to_0419.uddf".
    return folder + exportBaseName(request.files.first()) + QStringLiteral("_to_") +
           exportBaseName(request.files.last()) + QStringLiteral(".uddf");
}

} // namespace

QString exportDialogFilter()
{
    return QStringLiteral("All types (*.*);;UDDF-3.0 (*.uddf);;Comma delimited (*.csv);;"
                          "Tab delimited text (*.txt);;UDDF 3.2 validated (*.uddf)");
}

QString exportBaseName(const QString &file)
{
    return withoutSerialPrefix(QFileInfo(file).completeBaseName());
}

QString suggestedExportName(const QString &firstFile, const QString &alias)
{
    return alias.isEmpty() ? exportBaseName(firstFile) : aliasFileName(alias);
}

ExportOutcome ExportDives(const ExportRequest &request)
{
    ExportOutcome outcome;
    // With no files, the outcome stays empty and no document is started.
    if (request.files.isEmpty())
        return outcome;
    const QString folder = QFileInfo(request.chosenFile).absolutePath() + u'/';
    const bool csv = request.filter == efAllTypes || request.filter == efCsv;
    const bool txt = request.filter == efAllTypes || request.filter == efText;
    FileWriteQueue writes;

    // Gases first: the document defines every mix before the first profile refers to one.
    std::set<qsizetype> failed;
    const std::unique_ptr<UddfWriter> uddf = uddfWriter(request, outcome);
    if (uddf) {
        // This pass loads each dive once for its gases, and the main loop loads the dive again for
        // its profile.
        for (qsizetype i = 0; i < request.files.size(); ++i) {
            if (const std::optional<ExportDive> dive = loadExportDive(request.files[i]))
                uddf->addGases(dive->dive);
            else
                failed.insert(i);
        }
    }
    // The document goes out dive by dive; it appears when it is complete.
    std::optional<FileWriteQueue::Stream> uddfFile;
    if (uddf)
        uddfFile = writes.begin(uddfPath(request, folder));
    // The profile and the text files of a dive come from one load.
    for (qsizetype i = 0; i < request.files.size(); ++i) {
        // progress receives the index before each dive. A false answer stops the loop, and the
        // document below is then never committed.
        if (request.progress && !request.progress(int(i))) {
            outcome.cancelled = true;
            break;
        }
        const QString &file = request.files[i];
        std::optional<ExportDive> dive;
        if (!failed.count(i))
            dive = loadExportDive(file);
        if (!dive) {
            outcome.failedDives << file;
            continue;
        }
        if (uddf) {
            uddf->addDive(*dive);
            writes.append(*uddfFile, uddf->take());
        }
        if (!csv && !txt)
            continue;
        QString name = exportBaseName(file);
        // With a single dive, the alias passed through aliasFileName, or else the chosen file's
        // name, replaces the dive's own base name.
        if (request.files.size() == 1)
            name = request.alias.isEmpty() ? QFileInfo(request.chosenFile).fileName()
                                           : aliasFileName(request.alias);
        DiveExportText text = BuildDiveExportText(file, QStringLiteral(".csv"), dive->dive,
                                                  dive->X1SamplePeriodx4, request.locale);
        if (csv)
            writes.write(folder + name + QStringLiteral(".csv"), std::move(text.samplesFile));
        if (txt)
            writes.write(folder + name + QStringLiteral(".txt"), exportFileBytes(text.summary));
    }
    if (uddf && !outcome.cancelled) {
        writes.append(*uddfFile, uddf->finish());
        writes.commit(*uddfFile);
    }
    // The results of every queued write, the document included, are sorted into written paths and
    // error messages.
    for (const FileWriteQueue::Result &result : writes.finish()) {
        if (result.error.isEmpty())
            outcome.written << result.path;
        else
            outcome.writeErrors << result.error;
    }
    return outcome;
}
