/*
 * Builds a UDDF 3.2.3 document in three stages. addGases gathers each dive's mixes into m_mixes,
 * using m_mixIds to drop duplicates by their XML identifier. addDive writes each dive element with
 * a QXmlStreamWriter of its own into the m_dives bytes, and m_diveIds keeps each dive identifier
 * unique. finish then writes the head, the gas definitions and a repetition group that holds only
 * a placeholder comment, and swaps that comment for the collected dives. Tank links are checked
 * against m_mixIds, so every addGases call must come before the first addDive, and finish comes
 * last.
 */
#include "Uddf32Document.h"

#include "DayNumber.h"
#include "DiveSeries.h"
#include "XmlText.h"

#include <QXmlStreamWriter>

#include <algorithm>

namespace {

// The default namespace of everything finish writes; the dive elements in m_dives carry no
// declaration of their own and fall under it once they are pasted inside the uddf element.
const QString kNamespace = QStringLiteral("http://www.streit.cc/uddf/3.2/");
// The identifier of the one divecomputer element in the owner's equipment; each
// batterychargecondition points back to it through deviceref.
const QString kDiveComputer = QStringLiteral("my_divecomputer");
// Where the dive elements, written one by one as they load, go into the document.
const QString kDivesPlace = QStringLiteral("dives");

// Fixed-point text that ignores the locale, so the separator is always "."; number(2.5, 2) gives
// "2.50".
QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Local time to the second with no zone suffix, unlike the minute stamps of the 3.0 document.
QString dateTime(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

// Letters, digits, "_", "-" and "." only, starting with a letter.
QString xmlName(const QString &prefix, const QString &text)
{
    QString name = prefix + text;
    for (QChar &c : name) {
        // Each character outside ASCII letters and digits and the three marks becomes "_" one for
        // one, so the length never changes: "dive_3/a b" gives "dive_3_a_b".
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_' && c != u'-' && c != u'.')
            c = u'_';
    }
    return name;
}

} // namespace

// Every mix reference in the document goes through this: tank links, switchmix references and the
// definitions in finish. That keeps references and definitions spelled alike.
QString uddf32MixId(const UddfMix &mix)
{
    return xmlName(QString(), mix.id());
}

Uddf32Document::Uddf32Document(const UddfGenerator &generator,
                               std::vector<GasConsumption::GasSelection> gasPanels)
    : m_generator(generator), m_gasPanels(std::move(gasPanels))
{}

// Writes one tankdata element for each gas-panel row that belongs to this dive, and nothing when
// the dive's file yields no keys. A row is skipped when it has no tank use or when its index falls
// outside the mix list.
void Uddf32Document::writeTanks(QXmlStreamWriter &xml, const ExportDive &export_) const
{
    const std::optional<GasConsumption::DiveKeys> keys = GasConsumption::diveKeys(export_.file);
    if (!keys)
        return;
    // A gas-panel row is matched to its mix purely by its position in this list.
    const std::vector<TGasMix> mixes = buildMixes(export_.dive, export_.X1SamplePeriodx4, 1).MixGases;
    for (const GasConsumption::GasSelection &row : GasConsumption::selectionsOf(m_gasPanels, *keys)) {
        const std::optional<GasConsumption::TankUse> use =
            GasConsumption::tankUse(row.tank, row.startP, row.endP);
        if (!use || row.row < 0 || std::size_t(row.row) >= mixes.size())
            continue;
        const TGasMix &mix = mixes[std::size_t(row.row)];
        // The same identifier addGases records, so the link below is written only when that gas
        // has a definition in gasdefinitions.
        const QString mixId = uddf32MixId({mix.FO2, mix.FHe, mix.FN2});
        xml.writeStartElement(QStringLiteral("tankdata"));
        if (m_mixIds.contains(mixId)) {
            xml.writeEmptyElement(QStringLiteral("link"));
            xml.writeAttribute(QStringLiteral("ref"), mixId);
        }
        // Cubic metres and pascals, as the schema counts them.
        xml.writeTextElement(QStringLiteral("tankvolume"), number(use->volumeLitres / 1000.0, 6));
        // Bar times 1e5 gives pascals: 200 bar becomes "20000000".
        xml.writeTextElement(QStringLiteral("tankpressurebegin"), number(use->startBar * 1e5, 0));
        xml.writeTextElement(QStringLiteral("tankpressureend"), number(use->endBar * 1e5, 0));
        xml.writeEndElement();
    }
}

// Appends each mix not yet seen, keeping first-seen order. The set answers the duplicate test, and
// the vector keeps the order finish writes the definitions in.
void Uddf32Document::addGases(const TSWDive &dive)
{
    for (const UddfMix &mix : UddfWalk::mixes(dive)) {
        const QString id = uddf32MixId(mix);
        if (!m_mixIds.contains(id)) {
            m_mixIds.insert(id);
            m_mixes.push_back(mix);
        }
    }
}

// Serialises the dive on its own and leaves it for finish to splice in. This lets the head and the
// gas definitions, which need every addGases call, be written after all the dives.
void Uddf32Document::addDive(const ExportDive &export_)
{
    const TDiveData &info = export_.dive.Info;
    const UddfWalk walk(export_.dive, export_.X1SamplePeriodx4 / 4.0);
    const UddfTotals &totals = walk.totals();

    // Dives of the same name from different folders still need identifiers of their own.
    QString id = xmlName(QStringLiteral("dive_"), export_.name);
    // Two names that map alike, such as "a b" and "a/b", both give "dive_a_b". The second then
    // becomes "dive_a_b_2" and a third "dive_a_b_3", counting from 2 for each dive until a free
    // one is found.
    for (int n = 2; m_diveIds.contains(id); ++n)
        id = xmlName(QStringLiteral("dive_"), export_.name) + u'_' + QString::number(n);
    m_diveIds.insert(id);

    QByteArray element;
    // writeStartDocument is never called on this writer, so the element carries no XML declaration
    // of its own.
    QXmlStreamWriter xml(&element);
    xml.setAutoFormatting(true);
    // An indent of -1 means one tab per level, the same setting as in finish, so the spliced lines
    // follow the same style.
    xml.setAutoFormattingIndent(-1);
    xml.writeStartElement(QStringLiteral("dive"));
    xml.writeAttribute(QStringLiteral("id"), id);

    xml.writeStartElement(QStringLiteral("informationbeforedive"));
    // A dive number of zero or below leaves divenumber out.
    if (info.DiveNumber > 0)
        xml.writeTextElement(QStringLiteral("divenumber"), QString::number(info.DiveNumber));
    xml.writeTextElement(QStringLiteral("datetime"), dateTime(DayNumber::toDateTime(info.DiveStartTime)));
    xml.writeStartElement(QStringLiteral("surfaceintervalbeforedive"));
    // Minutes to seconds, kept integral by qint64: 90 minutes gives "5400".
    xml.writeTextElement(QStringLiteral("passedtime"), QString::number(qint64(info.SurfInt) * 60));
    xml.writeEndElement();
    xml.writeTextElement(QStringLiteral("altitude"), QString::number(totals.altitude));
    xml.writeEndElement();

    // tankdata sits between informationbeforedive and samples; moving this call changes the
    // element order of the dive.
    writeTanks(xml, export_);

    xml.writeStartElement(QStringLiteral("samples"));
    for (int k = 0; k < walk.waypointCount(); ++k) {
        const UddfWaypoint w = walk.waypoint(k);
        xml.writeStartElement(QStringLiteral("waypoint"));
        // The children of a waypoint follow a fixed order here: battery, decostop, depth,
        // divetime, setpo2, switchmix, temperature. The 3.0 document uses a different order.
        if (w.battery) {
            xml.writeStartElement(QStringLiteral("batterychargecondition"));
            xml.writeAttribute(QStringLiteral("deviceref"), kDiveComputer);
            xml.writeCharacters(number(*w.battery, 2));
            xml.writeEndElement();
        }
        if (w.decostop) {
            xml.writeEmptyElement(QStringLiteral("decostop"));
            xml.writeAttribute(QStringLiteral("kind"), QStringLiteral("mandatory"));
            xml.writeAttribute(QStringLiteral("decodepth"), number(w.decostop->depth, 1));
            xml.writeAttribute(QStringLiteral("duration"), number(w.decostop->duration, 1));
        }
        // Only sample waypoints carry a depth; both surface waypoints report "0.0".
        xml.writeTextElement(QStringLiteral("depth"),
                             w.place == UddfWaypoint::Sample ? number(w.depth, 2) : QStringLiteral("0.0"));
        // The start waypoint gets "0.0". The end waypoint's time from UddfWalk lies one period
        // after the last sample.
        xml.writeTextElement(QStringLiteral("divetime"),
                             w.place == UddfWaypoint::Start ? QStringLiteral("0.0") : number(w.divetime, 2));
        if (w.setpo2) {
            xml.writeStartElement(QStringLiteral("setpo2"));
            xml.writeAttribute(QStringLiteral("setby"), QStringLiteral("computer"));
            xml.writeCharacters(QString::number(*w.setpo2));
            xml.writeEndElement();
        }
        if (w.switchTo) {
            xml.writeEmptyElement(QStringLiteral("switchmix"));
            xml.writeAttribute(QStringLiteral("ref"), uddf32MixId(*w.switchTo));
        }
        if (w.temperature)
            xml.writeTextElement(QStringLiteral("temperature"), number(*w.temperature, 2));
        xml.writeEndElement();
    }
    xml.writeEndElement(); // samples

    xml.writeStartElement(QStringLiteral("informationafterdive"));
    // A dive without samples gets no lowesttemperature here, where the 3.0 document writes its
    // fallback value.
    if (totals.lowestTemperature)
        xml.writeTextElement(QStringLiteral("lowesttemperature"), number(*totals.lowestTemperature, 2));
    xml.writeTextElement(QStringLiteral("greatestdepth"), number(totals.greatestDepth, 2));
    xml.writeTextElement(QStringLiteral("diveduration"), number(totals.duration, 1));
    xml.writeTextElement(QStringLiteral("diveplan"), QStringLiteral("dive-computer"));
    QStringList paras;
    // Only non-empty lines become para elements, each with the characters XML cannot hold blanked
    // out. Notes made only of empty lines produce no notes element at all.
    if (export_.notes) {
        for (const QString &text : *export_.notes) {
            if (!text.isEmpty())
                paras << withXmlCharactersOnly(text);
        }
    }
    if (!paras.isEmpty()) {
        xml.writeStartElement(QStringLiteral("notes"));
        for (const QString &text : paras)
            xml.writeTextElement(QStringLiteral("para"), text);
        xml.writeEndElement();
    }
    xml.writeEndElement(); // informationafterdive
    xml.writeEndElement(); // dive
    // Indented to sit inside its repetition group; notes lines hold no line breaks.
    m_dives += "\n\t\t\t" + element.trimmed().replace("\n", "\n\t\t\t");
}

// Writes the whole frame with one writer into a QString and converts it to UTF-8 at the end. The
// dives never pass through this writer; they replace the placeholder in the finished bytes.
QByteArray Uddf32Document::finish()
{
    QString text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(-1);
    xml.writeStartDocument();
    // The default namespace is declared before the root starts, so the declaration lands on the
    // uddf element.
    xml.writeDefaultNamespace(kNamespace);
    xml.writeStartElement(kNamespace, QStringLiteral("uddf"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("3.2.3"));

    xml.writeStartElement(QStringLiteral("generator"));
    xml.writeTextElement(QStringLiteral("name"), m_generator.name);
    xml.writeTextElement(QStringLiteral("type"), QStringLiteral("divecomputer"));
    xml.writeStartElement(QStringLiteral("manufacturer"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("tidewell"));
    xml.writeTextElement(QStringLiteral("name"), QStringLiteral("Tidewell Software Corp."));
    xml.writeEndElement();
    xml.writeTextElement(QStringLiteral("version"), m_generator.version);
    xml.writeTextElement(QStringLiteral("datetime"), dateTime(m_generator.now));
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("diver"));
    xml.writeStartElement(QStringLiteral("owner"));
    // The owner identifier passes through the same character rule as the dive identifiers.
    xml.writeAttribute(QStringLiteral("id"), xmlName(QString(), m_generator.ownerId));
    xml.writeStartElement(QStringLiteral("personal"));
    xml.writeTextElement(QStringLiteral("firstname"), QString());
    xml.writeTextElement(QStringLiteral("lastname"), QString());
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("equipment"));
    xml.writeStartElement(QStringLiteral("divecomputer"));
    xml.writeAttribute(QStringLiteral("id"), kDiveComputer);
    xml.writeTextElement(QStringLiteral("name"), QStringLiteral("Dive computer"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement(); // owner
    xml.writeEndElement(); // diver

    // With no mixes gathered, the gasdefinitions element is left out entirely.
    if (!m_mixes.empty()) {
        xml.writeStartElement(QStringLiteral("gasdefinitions"));
        for (const UddfMix &mix : m_mixes) {
            xml.writeStartElement(QStringLiteral("mix"));
            xml.writeAttribute(QStringLiteral("id"), uddf32MixId(mix));
            xml.writeTextElement(QStringLiteral("name"), mix.name());
            xml.writeTextElement(QStringLiteral("o2"), number(mix.FO2, 3));
            xml.writeTextElement(QStringLiteral("n2"), number(mix.FN2, 3));
            xml.writeTextElement(QStringLiteral("he"), number(mix.FHe, 3));
            xml.writeTextElement(QStringLiteral("ar"), QStringLiteral("0.000"));
            xml.writeTextElement(QStringLiteral("h2"), QStringLiteral("0.000"));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    // With no dives, profiledata is left out, the placeholder never appears, and the replace below
    // changes nothing.
    if (!m_dives.isEmpty()) {
        xml.writeStartElement(QStringLiteral("profiledata"));
        xml.writeStartElement(QStringLiteral("repetitiongroup"));
        xml.writeAttribute(QStringLiteral("id"), QStringLiteral("id_repgrp_1"));
        // Auto-formatting puts this comment on its own line three tabs deep, inside uddf,
        // profiledata and repetitiongroup. That gives exactly the "\n\t\t\t<!--...-->" bytes
        // searched for below.
        xml.writeComment(kDivesPlace);
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement(); // uddf
    xml.writeEndDocument();
    QByteArray bytes = text.toUtf8();
    // The search includes the newline and tabs in front of the comment, and each dive in m_dives
    // starts with "\n\t\t\t". The dives therefore take the comment's place without leaving an
    // empty line behind.
    bytes.replace("\n\t\t\t<!--" + kDivesPlace.toUtf8() + "-->", m_dives);
    return bytes;
}
