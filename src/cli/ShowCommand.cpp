/*
 * Adds the show subcommand, which loads one dive file and prints it either as a readable summary
 * or, with --json, as a JSON document holding every header and segment field. diveJson combines
 * headerJson, segmentJson and the optional sensor and bail-swap arrays with the loader's own
 * results. printSummary prints header lines and then one table row per sample segment. Floats pass
 * through number so the JSON shows each float's shortest decimal rather than the digits of its
 * widened double.
 */
#include "Commands.h"

#include "Ansi.h"
#include "DayNumber.h"
#include "DiveLoader.h"
#include "GasMix.h"
#include "LoadErrorText.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <charconv>
#include <cstring>

namespace Cli {
namespace {

// The shortest decimal that reads back as the same float, so 0.209f prints as 0.209.
QJsonValue number(float value)
{
    // 32 characters hold any float that std::to_chars writes in its shortest form.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    // Parsing the shortest text back as a double keeps the short value; converting the float
    // directly to double would expose digits beyond the float's precision.
    return QByteArray(text, result.ptr - text).toDouble();
}

QString descriptionText(const TDiveData &info)
{
    // strnlen stops at 256 bytes, so a description with no terminating zero is cut there; the
    // bytes are then decoded from ANSI.
    return Ansi::fromAnsi(
        QByteArrayView(info.Description.data(), qsizetype(strnlen(info.Description.data(), 256))));
}

QJsonObject headerJson(const TDiveData &d)
{
    // Keys use the header's field names; flag and spare fields are widened to qint64 before they
    // go into QJsonValue.
    return {
        {QStringLiteral("Description"), descriptionText(d)},
        {QStringLiteral("Version"), d.Version},
        {QStringLiteral("DiveNumber"), d.DiveNumber},
        {QStringLiteral("SegCount"), d.SegCount},
        {QStringLiteral("Units_Imperial"), d.Units_Imperial},
        {QStringLiteral("Temp_Imperial"), d.Temp_Imperial},
        {QStringLiteral("GFLo"), d.GFLo},
        {QStringLiteral("GFHi"), d.GFHi},
        {QStringLiteral("VPMConserve"), d.VPMConserve},
        {QStringLiteral("DecoModel"), d.DecoModel},
        {QStringLiteral("DC_sn"), d.dcSerialText()},
        {QStringLiteral("DC_Model"), d.DC_Model},
        {QStringLiteral("DiveStartTime"), d.DiveStartTime},
        {QStringLiteral("DiveEndTime"), d.DiveEndTime},
        {QStringLiteral("SurfInt"), d.SurfInt},
        {QStringLiteral("DiveTime"), d.DiveTime},
        {QStringLiteral("BatteryVoltStart"), d.BatteryVoltStart},
        {QStringLiteral("BatteryVoltEnd"), d.BatteryVoltEnd},
        {QStringLiteral("CNSStart"), d.CNSStart},
        {QStringLiteral("CNSEnd"), d.CNSEnd},
        {QStringLiteral("Elevation"), number(d.Elevation)},
        {QStringLiteral("MaxDepth"), number(d.MaxDepth)},
        {QStringLiteral("Errors"), qint64(d.Errors)},
        {QStringLiteral("PO2Array"), qint64(d.PO2Array)},
        {QStringLiteral("PBailSwap"), qint64(d.PBailSwap)},
        {QStringLiteral("Spare3"), qint64(d.Spare3)},
        {QStringLiteral("Spare4"), qint64(d.Spare4)},
    };
}

QJsonObject segmentJson(const TDiveSeg &s)
{
    return {
        {QStringLiteral("Depth"), number(s.Depth)},
        {QStringLiteral("FO2"), number(s.FO2)},
        {QStringLiteral("FN2"), number(s.FN2)},
        {QStringLiteral("FHe"), number(s.FHe)},
        {QStringLiteral("SP"), number(s.SP)},
        {QStringLiteral("InfO2"), number(s.InfO2)},
        {QStringLiteral("InfN2"), number(s.InfN2)},
        {QStringLiteral("InfHe"), number(s.InfHe)},
        {QStringLiteral("ppO2"), number(s.ppO2)},
        {QStringLiteral("ppN2"), number(s.ppN2)},
        {QStringLiteral("ppHe"), number(s.ppHe)},
        {QStringLiteral("FirstStopDepth"), number(s.FirstStopDepth)},
        {QStringLiteral("WaterTemp"), number(s.WaterTemp)},
        {QStringLiteral("TTS"), s.TTS},
        {QStringLiteral("NDL"), s.NDL},
        {QStringLiteral("FirstStopTime"), s.FirstStopTime},
        {QStringLiteral("CircuitType"), int(s.CircuitType)},
        {QStringLiteral("ErrorFlags"), qint64(s.ErrorFlags)},
        {QStringLiteral("ErrorAcks"), qint64(s.ErrorAcks)},
        {QStringLiteral("PO2_State"), qint64(s.PO2_State)},
        {QStringLiteral("Spare2"), qint64(s.Spare2)},
        {QStringLiteral("Spare3"), qint64(s.Spare3)},
        {QStringLiteral("Spare4"), qint64(s.Spare4)},
    };
}

QJsonDocument diveJson(const DiveLoadResult &r)
{
    // Every entry of Segment is written, while printSummary prints only indexes 1 to SegCount - 2.
    QJsonArray segments;
    for (const TDiveSeg &seg : r.dive.Segment)
        segments.append(segmentJson(seg));
    // po2 is null in the JSON when the dive has no sensor records; otherwise each record becomes
    // an array of its four values.
    QJsonValue po2 = QJsonValue::Null;
    if (!r.dive.PO2Array.empty()) {
        QJsonArray records;
        for (const TPO2Array &rec : r.dive.PO2Array)
            records.append(QJsonArray{rec[0], rec[1], rec[2], rec[3]});
        po2 = records;
    }
    QJsonValue bailSwap = QJsonValue::Null;
    // bailswap is null when the pair list is absent, and pairs from the kBailSwapEnd marker on are
    // left out.
    if (r.dive.PBailSwap) {
        QJsonArray pairs;
        for (const TBailSwapPair &pair : *r.dive.PBailSwap) {
            if (pair.group == kBailSwapEnd)
                break;
            pairs.append(QJsonArray{pair.group, pair.index});
        }
        bailSwap = pairs;
    }
    return QJsonDocument(QJsonObject{
        {QStringLiteral("loadError"), r.LoadError},
        {QStringLiteral("firmware"), r.FirmwareText},
        {QStringLiteral("samplePeriodx4"), r.X1SamplePeriodx4},
        {QStringLiteral("baseUnits"), number(r.Base_Units)},
        {QStringLiteral("isX1"), r.IsX1Dive},
        {QStringLiteral("isTDC"), r.IsTDCDive},
        {QStringLiteral("header"), headerJson(r.dive.Info)},
        {QStringLiteral("segments"), segments},
        {QStringLiteral("po2"), po2},
        {QStringLiteral("bailswap"), bailSwap},
    });
}

QString decoModelName(int model)
{
    // Models 0 to 5 have names; any other number is printed as it is, so 7 prints 7.
    static const char *const names[] = {"Gauge mode", "VPM-B",  "VPM-B/E",
                                        "VPM-B/FBO",  "ZHL-GF", "VPM-B + GFS"};
    return model >= 0 && model < 6 ? QLatin1String(names[model]) : QString::number(model);
}

void printSummary(const QString &file, const DiveLoadResult &r)
{
    const TDiveData &d = r.dive.Info;
    const QString depthUnit = d.Units_Imperial ? QStringLiteral("ft") : QStringLiteral("m");
    const auto dateTime = [](double day) {
        return DayNumber::toDateTime(day).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    // The first and last segments are not samples: SegCount 10 gives 8 rows from Segment[1] to
    // Segment[8], and SegCount 2 or less gives none.
    const int samples = d.SegCount > 2 ? d.SegCount - 2 : 0;
    QTextStream &o = out();
    o << "File:           " << QFileInfo(file).fileName() << '\n'
      << "Dive computer:  " << d.dcSerialText() << (r.IsTDCDive ? " (TDC-3" : " (X1/DR5") << ", firmware "
      << r.FirmwareText << ")\n"
      << "Dive number:    " << d.DiveNumber << "   log version " << d.Version << '\n'
      << "Start:          " << dateTime(d.DiveStartTime) << "   end " << dateTime(d.DiveEndTime) << '\n'
      << "Dive time:      " << d.DiveTime << " min   surface interval " << d.SurfInt << " min\n"
      << "Max depth:      " << QString::number(d.MaxDepth, 'f', 1) << ' ' << depthUnit << "   surface "
      << QString::number(d.Elevation, 'f', 0) << " mbar\n"
      << "Deco model:     " << decoModelName(d.DecoModel) << "   GF " << d.GFLo << '/' << d.GFHi
      << "   conservatism " << d.VPMConserve << '\n'
      << "CNS:            " << d.CNSStart << "% -> " << d.CNSEnd << "%   battery " << d.BatteryVoltStart
      << " / " << d.BatteryVoltEnd << '\n'
      << "Samples:        " << samples << " every " << QString::number(r.X1SamplePeriodx4 / 4.0) << " s"
      << (r.dive.PO2Array.empty() ? "" : ", with sensor readings") << "\n";
    const QString description = descriptionText(d);
    // \r\n line breaks in the notes are shown as " / " so the notes stay on one line.
    if (!description.isEmpty())
        o << "Notes:          " << QString(description).replace(QStringLiteral("\r\n"), QStringLiteral(" / "))
          << '\n';
    // The heading uses the same field widths as the rows below so the columns line up.
    o << '\n'
      << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
             .arg(QStringLiteral("time"), 9)
             .arg(QStringLiteral("depth"), 7)
             .arg(QStringLiteral("temp"), 6)
             .arg(QStringLiteral("ppO2"), 5)
             .arg(QStringLiteral("NDL"), 4)
             .arg(QStringLiteral("TTS"), 4)
             .arg(QStringLiteral("stop"), 4)
             .arg(QStringLiteral("errors"), 6)
             .arg(QStringLiteral("gas"))
      << '\n';
    for (int i = 1; i <= samples; ++i) {
        const TDiveSeg &s = r.dive.Segment[size_t(i)];
        // X1SamplePeriodx4 holds four times the sample period: with 40, row 8 is at 7 * 40 / 4 =
        // 70 seconds and shows as 1:10.
        const qint64 seconds = qint64(i - 1) * r.X1SamplePeriodx4 / 4;
        const QString time =
            QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
        // Segments with circuit type ctNone show "-" for the gas; the others are named in the C
        // locale.
        const QString gas = s.CircuitType == ctNone ? QStringLiteral("-") : GasMixName(s, QLocale::c());
        // Water temperature is stored in tenths and printed divided by 10; error flags print in
        // hexadecimal, six wide.
        o << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                 .arg(time, 9)
                 .arg(s.Depth, 7, 'f', 1)
                 .arg(s.WaterTemp / 10.0, 6, 'f', 1)
                 .arg(s.ppO2, 5, 'f', 2)
                 .arg(s.NDL, 4)
                 .arg(s.TTS, 4)
                 .arg(s.FirstStopDepth, 4, 'f', 0)
                 .arg(s.ErrorFlags, 6, 16)
                 .arg(gas)
          << '\n';
    }
    o.flush();
}

int show(const QStringList &arguments)
{
    QStringList files = arguments;
    // --json may appear anywhere and any number of times; every copy is removed before the file
    // argument is checked.
    const bool json = files.removeAll(QStringLiteral("--json")) > 0;
    // Exactly one argument must remain and it cannot start with '-', so any other option is a
    // usage error.
    if (files.size() != 1 || files[0].startsWith(u'-'))
        return fail(ExitUsage, QStringLiteral("usage: nrdlm-cli show FILE [--json]"));
    const QString file = files[0];
    // A missing file fails before loading, with a plain message.
    if (!QFileInfo(file).isFile())
        return fail(ExitFailure, file + QStringLiteral(": no such file"));

    DiveLoadResult result;
    if (!LoadDiveRecord(file, result))
        return fail(ExitRefused, file + QStringLiteral(": ") + LoadErrorText(result.LoadError));
    if (json) {
        out() << diveJson(result).toJson(QJsonDocument::Indented);
        out().flush();
    } else {
        printSummary(file, result);
    }
    return ExitOk;
}

} // namespace

Command showCommand()
{
    return {QStringLiteral("show"), QStringLiteral("FILE [--json]"),
            QStringLiteral("Load one dive file and print its header and samples (--json: every field)."),
            show};
}

} // namespace Cli
