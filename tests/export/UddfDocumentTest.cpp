/*
 * Checks the UDDF export: UddfDocument collects gas mixes from the dives through addGases, writes
 * each dive's profile through addDive and returns the document as bytes from finish. The helper
 * document calls addGases for all dives before any addDive, so the single gasdefinitions block,
 * which comes before the profile data, lists each mix once. Tests compare pieces of the Latin-1
 * text with exact layouts of tabs and CR LF line ends, and check mix ids and names from UddfMix,
 * XML escaping, unit conversions and setpoints. The last test reads the output of both
 * UddfDocument and Uddf32Document back with QXmlStreamReader.
 */
#include "UddfDocument.h"
#include "DiveTableBuilder.h"
#include "Uddf32Document.h"

#include "PrintQString.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// X1SamplePeriodx4 is the sample period in quarter seconds; the default 4 is one second.
ExportDive exportDive(const TSWDive &dive, const QString &name = QStringLiteral("4711_001_12Mar2024"),
                      int periodx4 = 4)
{
    ExportDive d;
    d.name = name;
    d.dive = dive;
    d.X1SamplePeriodx4 = periodx4;
    return d;
}

QString document(const std::vector<ExportDive> &dives, const UddfGenerator &generator = {})
{
    // The dive count is passed up front; the empty-list test shows a count above zero with no dive
    // added still writes an empty gasdefinitions block.
    UddfDocument doc(generator, int(dives.size()));
    for (const ExportDive &d : dives)
        doc.addGases(d.dive);
    for (const ExportDive &d : dives)
        doc.addDive(d);
    // The XML declaration names ISO-8859-1, so fromLatin1 reads the bytes back character for
    // character.
    return QString::fromLatin1(doc.finish());
}

TSWDive gases(const std::vector<std::pair<float, float>> &o2He)
{
    std::vector<DiveRow> rows;
    // Every row sits at 10 m; only the gas changes from row to row.
    for (const auto &[o2, he] : o2He)
        rows.push_back({.depth = 10, .fo2 = o2, .fhe = he});
    return DiveTableBuilder().rows(rows).build();
}

int count(const QString &text, const QString &part)
{
    return int(text.count(part));
}

} // namespace

TEST(UddfDocument, MixIdsAndNames)
{
    struct Case
    {
        double o2, he;
        const char *id, *name;
    } cases[] = {
        {0.21, 0, "id_air", "Air"},
        {0.209, 0, "id_air", "Air"},
        {0.32, 0, "id_ntrx32", "Nitrox 32"},
        {1.0, 0, "id_oxy", "Oxygen"},
        {0.18, 0.45, "id_tmix18/45", "Trimix 18/45"},
        {0.05, 0, "id_ntrx05", "Nitrox 05"},
        {0.215, 0, "id_ntrx22", "Nitrox 22"},
        {0.125, 0, "id_ntrx12", "Nitrox 12"}, // halves to even
    };
    for (const Case &c : cases) {
        // Nitrogen is whatever oxygen and helium leave, so 0.18 and 0.45 give 0.37.
        const UddfMix mix{c.o2, c.he, 1 - c.o2 - c.he};
        // 0.209 still counts as air, 0.215 rounds to 22, and 0.05 keeps two digits in both id and
        // name.
        EXPECT_EQ(mix.id(), QLatin1String(c.id)) << c.o2 << "/" << c.he;
        EXPECT_EQ(mix.name(), QLatin1String(c.name)) << c.o2 << "/" << c.he;
    }
}

TEST(UddfDocument, AirIsDefinedOnceForTwoDives)
{
    // Both dives breathe air and only the second uses 32 % nitrox, yet each mix is defined once in
    // the whole document.
    const QString text = document({exportDive(gases({{0.21f, 0}, {0.21f, 0}}), QStringLiteral("a")),
                                   exportDive(gases({{0.21f, 0}, {0.32f, 0}}), QStringLiteral("b"))});
    EXPECT_EQ(count(text, QStringLiteral("<mix id=\"id_air\">")), 1);
    EXPECT_EQ(count(text, QStringLiteral("<mix id=\"id_ntrx32\">")), 1);
    // The air mix lists o2, n2, he, ar and h2 with three decimals each, ar and h2 at zero, three
    // tabs deep.
    EXPECT_TRUE(text.contains(QStringLiteral("\t\t<mix id=\"id_air\">\r\n\t\t\t<name>Air</name>\r\n"
                                             "\t\t\t<o2>0.210</o2>\r\n\t\t\t<n2>0.790</n2>\r\n"
                                             "\t\t\t<he>0.000</he>\r\n\t\t\t<ar>0.000</ar>\r\n"
                                             "\t\t\t<h2>0.000</h2>\r\n\t\t</mix>\r\n")));
}

TEST(UddfDocument, SwitchMixAtEachOxygenChange)
{
    // Air, 50 % nitrox, back to air: two mixes, a switch at each change after the first sample.
    const QString text =
        document({exportDive(gases({{0.21f, 0}, {0.21f, 0}, {0.5f, 0}, {0.5f, 0}, {0.21f, 0}, {0.21f, 0}}))});
    // Six samples hold only two distinct mixes.
    EXPECT_EQ(count(text, QStringLiteral("<mix id=")), 2);
    EXPECT_EQ(count(text, QStringLiteral("<switchmix ref=\"id_air\"/>")), 2); // first waypoint + back
    EXPECT_EQ(count(text, QStringLiteral("<switchmix ref=\"id_ntrx50\"/>")), 1);
}

TEST(UddfDocument, HeliumChangeAtSameOxygen)
{
    // 18/45 to 18/35: nitrogen moves by 0.10, a new mix but no switch. 18/45 to 18/44.5: the same mix.
    const QString moved = document({exportDive(gases({{0.18f, 0.45f}, {0.18f, 0.45f}, {0.18f, 0.35f}}))});
    EXPECT_EQ(count(moved, QStringLiteral("<mix id=")), 2);
    EXPECT_TRUE(moved.contains(QStringLiteral("id_tmix18/35")));
    // The one switchmix is the first waypoint's, since oxygen stays at 18 %.
    EXPECT_EQ(count(moved, QStringLiteral("<switchmix")), 1);
    const QString close = document({exportDive(gases({{0.18f, 0.45f}, {0.18f, 0.445f}}))});
    EXPECT_EQ(count(close, QStringLiteral("<mix id=")), 1);
}

TEST(UddfDocument, EscapesGeneratorOwnerAndNotes)
{
    ExportDive dive = exportDive(gases({{0.21f, 0}}));
    // The empty middle note writes no para, so two paras are expected.
    dive.notes = QStringList{QStringLiteral("a<b & c"), QString(), QStringLiteral("\"it's\" >")};
    // The three generator fields land in name, version and the owner id, each escaped: &amp;, &lt;
    // and &apos;.
    UddfGenerator generator{QStringLiteral("Nereon & Co"), QStringLiteral("2<3"), QStringLiteral("o'w")};
    const QString text = document({dive}, generator);
    EXPECT_TRUE(text.contains(QStringLiteral("<name>Nereon &amp; Co</name>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<version>2&lt;3</version>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<owner id=\"o&apos;w\"/>")));
    // Notes sit five tabs deep within the dive, each para one tab deeper.
    EXPECT_TRUE(
        text.contains(QStringLiteral("\t\t\t\t\t<notes>\r\n\t\t\t\t\t\t<para>a&lt;b &amp; c</para>\r\n"
                                     "\t\t\t\t\t\t<para>&quot;it&apos;s&quot; &gt;</para>\r\n"
                                     "\t\t\t\t\t</notes>\r\n")));
}

TEST(UddfDocument, CharactersBeyondLatin1BecomeReferences)
{
    ExportDive dive = exportDive(gases({{0.21f, 0}}));
    // The euro sign, curly quotes and apostrophe lie beyond Latin-1 and become decimal references;
    // é is Latin-1 and stays; the fish, two UTF-16 units, becomes one reference to code point
    // 128032.
    dive.notes =
        QStringList{QString::fromUtf8("Fee 5 \u20AC, \u201Cgood\u201D viz, it\u2019s caf\u00E9 \U0001F420")};
    const QString text = document({dive});
    EXPECT_TRUE(text.contains(
        QStringLiteral("<para>Fee 5 &#8364;, &#8220;good&#8221; viz, it&#8217;s caf\u00E9 &#128032;</para>")))
        << text.toStdString();
}

TEST(UddfDocument, FewerThanThreeSamples)
{
    // With no samples only the two bracket samples remain, giving two waypoints.
    TSWDive dive = DiveTableBuilder().build(); // no samples: SegCount 0, the brackets only
    dive.Info.DecoModel = 0;
    const QString text = document({exportDive(dive)});
    EXPECT_EQ(count(text, QStringLiteral("<waypoint>")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("<lowesttemperature>10273.05</lowesttemperature>")));
    // No divetime may start with a minus, even for so short a dive.
    EXPECT_FALSE(text.contains(QStringLiteral("<divetime>-")));
}

TEST(UddfDocument, DivetimeFollowsThePeriod)
{
    const TSWDive dive = DiveTableBuilder().shape(1, 8, 10).build(); // 30 samples, 2 s apart
    // A period of 8 quarter seconds is 2 s, so sample n has divetime 2·n: sample 5 at 10.0.
    const QString text = document({exportDive(dive, QStringLiteral("d"), 8)});
    // The lambda collects each divetime text in order of appearance, one per waypoint.
    const QStringList times = [&] {
        QStringList found;
        for (const auto &m :
             QRegularExpression(QStringLiteral("<divetime>([^<]*)</divetime>")).globalMatch(text))
            found << m.captured(1);
        return found;
    }();
    ASSERT_EQ(times.size(), dive.Info.SegCount);
    EXPECT_EQ(times[0], QLatin1String("0.0"));
    EXPECT_EQ(times[5], QLatin1String("10.0")); // sample 5
    EXPECT_EQ(times.last(), QString::number((dive.Info.SegCount - 1) * 2) + QStringLiteral(".0"));
}

TEST(UddfDocument, BatteryOnlyWithADecoModel)
{
    TSWDive dive = gases({{0.21f, 0}, {0.21f, 0}});
    // Voltages are in hundredths: 312 is written as 3.12 and 298 as 2.98.
    dive.Info.BatteryVoltStart = 312;
    dive.Info.BatteryVoltEnd = 298;
    // With DecoModel 0 no battery element is written; with model 4 both values appear.
    dive.Info.DecoModel = 0;
    EXPECT_FALSE(document({exportDive(dive)}).contains(QStringLiteral("batterychargecondition")));
    dive.Info.DecoModel = 4;
    const QString text = document({exportDive(dive)});
    EXPECT_TRUE(text.contains(QStringLiteral(
        "<batterychargecondition deviceref=\"my_divecomputer\">3.12</batterychargecondition>")));
    EXPECT_TRUE(text.contains(QStringLiteral(
        "<batterychargecondition deviceref=\"my_divecomputer\">2.98</batterychargecondition>")));
}

TEST(UddfDocument, LayoutAndNumbersIgnoreTheLocale)
{
    // The default locale is saved and restored right after the document is built, so other tests
    // keep theirs and the checks below run on the finished text.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The rows are in feet: 12.34 ft × 0.3048 is 3.761 m, written as 3.76, and 20 ft is 6.096 m,
    // the greatest depth of 6.10.
    TSWDive dive = DiveTableBuilder().rows({{.depth = 12.34f, .ceiling = 3}, {.depth = 20}}).feet().build();
    // A first stop time of 2 minutes is written as a duration of 120.0 seconds.
    dive.Segment[1].FirstStopTime = 2;
    // 90 minutes of surface interval are written as 5400.0 seconds.
    dive.Info.SurfInt = 90;
    dive.Info.Elevation = 913;
    dive.Info.DiveStartTime = 45363.5;
    // One hour, 1/24 of a day, gives the diveduration of 3600.0 seconds.
    dive.Info.DiveEndTime = 45363.5 + 1.0 / 24;
    const QString text = document({exportDive(dive)});
    QLocale::setDefault(before);

    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                                               "<uddf version=\"3.0.0\">\r\n\t<generator>\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\t</profiledata>\r\n</uddf>\r\n")));
    // The pattern finds any line feed not preceded by a carriage return, so every line must end in
    // CR LF.
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    EXPECT_TRUE(text.contains(QStringLiteral("\t\t\t\t\t\t<depth>3.76</depth>\r\n"))); // feet to metres
    EXPECT_TRUE(
        text.contains(QStringLiteral("<decostop kind=\"mandatory\" decodepth=\"0.9\" duration=\"120.0\"/>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<passedtime>5400.0</passedtime>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<altitude>950.0</altitude>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<datetime>2024-03-12T12:00</datetime>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<diveduration>3600.0</diveduration>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<greatestdepth>6.10</greatestdepth>")));
    EXPECT_TRUE(text.contains(
        QStringLiteral("\t\t\t<dive id=\"4711_001_12Mar2024\">\r\n\t\t\t\t<informationbeforedive>")));
}

TEST(UddfDocument, ClosedCircuitSetpoints)
{
    TSWDive dive = gases({{0.21f, 0}, {0.21f, 0}, {0.21f, 0}, {0.21f, 0}});
    for (std::size_t i = 1; i <= 4; ++i) {
        // Samples 1 to 4 run closed circuit at 0.75; samples 2 to 4 switch the setpoint to 1.5.
        dive.Segment[i].CircuitType = ctClosed;
        dive.Segment[i].SP = 0.75f;
        dive.Segment[i].ppO2 = 0.75f;
    }
    dive.Segment[2].SP = 1.5f; // setpoint switch
    dive.Segment[3].SP = 1.5f;
    dive.Segment[3].PO2_State = 0x10; // sensor driven, reading moved
    dive.Segment[3].ppO2 = 1.25f;
    dive.Segment[4].SP = 1.5f;
    dive.Segment[4].PO2_State = 0x18; // fixed setpoint bit comes on
    const QString text = document({exportDive(dive)});
    // Each expected value is the chosen figure times 101325, rounded: 0.75 gives 75994, 1.5 gives
    // 151988 and the reading 1.25 gives 126656.
    EXPECT_EQ(count(text, QStringLiteral("<setpo2>75994</setpo2>")), 2);  // first waypoint, sample 1
    EXPECT_EQ(count(text, QStringLiteral("<setpo2>151988</setpo2>")), 2); // samples 2 and 4
    EXPECT_EQ(count(text, QStringLiteral("<setpo2>126656</setpo2>")), 1); // sample 3
    EXPECT_EQ(count(text, QStringLiteral("<setpo2>")), 5);
}

TEST(UddfDocument, EmptyListAndRefusedDives)
{
    const QString empty = document({});
    // With no dives the document has no gasdefinitions block and ends after the diver element.
    EXPECT_FALSE(empty.contains(QStringLiteral("gasdefinitions")));
    EXPECT_TRUE(empty.endsWith(QStringLiteral("\t</diver>\r\n</uddf>\r\n")));
    // Files given but none loaded: the gas block stays, empty, and there is no profile.
    const QString none = QString::fromLatin1(UddfDocument({}, 2).finish());
    EXPECT_TRUE(none.contains(QStringLiteral("\t<gasdefinitions>\r\n\t</gasdefinitions>\r\n</uddf>")));
}

namespace {

// Notes may hold characters XML 1.0 cannot carry at all; each becomes a blank, and both documents stay
// readable by an XML reader.
TEST(UddfDocument, NotesKeepOnlyCharactersXmlCanCarry)
{
    ExportDive dive = exportDive(gases({{0.21f, 0}}));
    // The literal is split after each escape so the next letter is not read as another hex digit:
    // "\x01b" would be a single character.
    QString note = QStringLiteral("a\x01"
                                  "b\x1F"
                                  "c\x0B"
                                  "d");
    note += QChar(0xFFFE);
    note += QChar(0xD800); // a first half with no second
    note += u'e';
    note += QChar(0xDC00); // a second half with no first
    note += QString::fromUtf8("\t\U0001F420");
    dive.notes = QStringList{note};
    // After d come two blanks, for U+FFFE and the lone first half, and the lone second half after
    // e gives the last; the tab and the valid pair for the fish are kept.
    const QString expected = QStringLiteral("a b c d  e ") + QString::fromUtf8("\t\U0001F420");

    UddfDocument v30({}, 1);
    // Uddf32Document takes only the generator; both are driven through the same UddfWriter calls.
    Uddf32Document v32({});
    for (UddfWriter *writer : std::initializer_list<UddfWriter *>{&v30, &v32}) {
        writer->addGases(dive.dive);
        writer->addDive(dive);
        const QByteArray bytes = writer->finish();
        QXmlStreamReader xml(bytes);
        QStringList paras;
        while (!xml.atEnd()) {
            // The reader resolves references, so each para is compared as characters whatever form
            // each writer used.
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("para"))
                paras << xml.readElementText();
        }
        // A reader error here would mean a character XML cannot carry reached the bytes.
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        EXPECT_EQ(paras, QStringList{expected});
    }
}

} // namespace
