/*
 * Writes the UDDF 3.0 document as ISO-8859-1 text line by line, with no XML writer. The
 * constructor writes the head into m_document, and addGases writes mix definitions into the
 * separate m_gases. The first addDive appends those definitions and opens profiledata before its
 * own dive, and finish closes whatever is open. take hands over m_document's bytes only once the
 * first dive is in, so a caller can stream the file between dives. Calls follow the base writer's
 * order: every addGases first, then addDive with take in between, then finish once.
 */
#include "UddfDocument.h"

#include "ByteWriter.h"
#include "DayNumber.h"
#include "XmlText.h"

#include <charconv>

namespace {

// Without samples the lowest temperature keeps the value the fold starts from.
constexpr double kNoLowestTemperature = 99999 * 0.1 + 273.15;

// Fixed decimals with "." whatever the locale, without allocating: a profile has thousands of them.
class Fixed
{
public:
    // The size is the end pointer that write returns minus the buffer start. The text has no
    // terminating null and is read only through the view.
    Fixed(double value, int decimals) : m_size(FixedDecimal::write(m_text, value, decimals) - m_text) {}
    // std::to_chars ignores the locale, just as the decimal form does.
    explicit Fixed(qint64 value) : m_size(std::to_chars(m_text, m_text + sizeof m_text, value).ptr - m_text)
    {}
    // The view points into this object, so a Fixed has to outlive its use; Lines consumes it
    // within the same call.
    operator QByteArrayView() const { return QByteArrayView(m_text, m_size); }

private:
    char m_text[FixedDecimal::kMaxChars];
    qsizetype m_size;
};

// Minute precision with no seconds, unlike the 3.2 document's timestamps.
QString stamp(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm"));
}

// Appends indented lines of ISO-8859-1 piece by piece, so that no line is built as a string of its own.
class Lines
{
public:
    explicit Lines(ByteWriter &text) : m_text(text) {}
    template<typename... Pieces> void operator()(int indent, const Pieces &...pieces)
    {
        // One tab per indent level, and every line ends in CR LF.
        m_text.append(indent, '\t');
        (append(pieces), ...);
        m_text.append("\r\n");
    }
    // Writes "<name>value</name>" on one line. The value goes in as it is, so text has to be
    // escaped by the caller.
    template<typename Value> void element(int indent, QByteArrayView name, const Value &value)
    {
        (*this)(indent, '<', name, '>', value, "</", name, '>');
    }

private:
    void append(char c) { m_text.append(c); }
    void append(QByteArrayView bytes) { m_text.append(bytes); }
    void append(const QByteArray &bytes) { m_text.append(bytes); }
    template<std::size_t N> void append(const char (&literal)[N])
    {
        m_text.append(QByteArrayView(literal, N - 1));
    }
    // toLatin1 keeps only characters up to U+00FF, which is why outside text goes through
    // uddfEscaped first.
    void append(const QString &text) { m_text.append(text.toLatin1()); }
    void append(const Fixed &number) { m_text.append(QByteArrayView(number)); }

    ByteWriter &m_text;
};

} // namespace

// First blanks out characters XML cannot hold, then escapes the five markup characters. Anything
// above U+00FF becomes a decimal character reference, and a surrogate pair is joined into one code
// point first: U+1F600 becomes "&#128512;". A lone surrogate never gets here, because it is
// already a blank.
QString uddfEscaped(const QString &original)
{
    const QString text = withXmlCharactersOnly(original);
    QString out;
    // Only a lower bound; every escape grows the string past it.
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The document is ISO-8859-1: what lies beyond goes as a character reference ("&#8364;").
        if (c.unicode() > 0xFF) {
            char32_t code = c.unicode();
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                code = QChar::surrogateToUcs4(c, text[++i]);
            out += QStringLiteral("&#%1;").arg(quint32(code));
            continue;
        }
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'\'':
            out += QStringLiteral("&apos;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// fileCount is kept only to decide whether a gasdefinitions block is written at all.
UddfDocument::UddfDocument(const UddfGenerator &generator, int fileCount) : m_fileCount(fileCount)
{
    Lines line(m_document);
    line(0, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    line(0, "<uddf version=\"3.0.0\">");
    line(1, "<generator>");
    line.element(2, "name", uddfEscaped(generator.name));
    line(2, "<type>divecomputer</type>");
    line(2, "<manufacturer>");
    line(3, "<name>Tidewell Software Corp.</name>");
    line(2, "</manufacturer>");
    line.element(2, "version", uddfEscaped(generator.version));
    line.element(2, "datetime", stamp(generator.now));
    line(1, "</generator>");
    line(1, "<diver>");
    // The owner is an empty element carrying just its id.
    line(2, "<owner id=\"", uddfEscaped(generator.ownerId), "\"/>");
    line(1, "</diver>");
}

// Definitions collect in m_gases apart from the document until the first dive or finish appends
// them inside gasdefinitions.
void UddfDocument::addGases(const TSWDive &dive)
{
    Lines line(m_gases);
    for (const UddfMix &mix : UddfWalk::mixes(dive)) {
        // A plain search of what is written so far: a mix two dives share is defined once.
        const QByteArray id = mix.id().toLatin1();
        // The id is searched as raw bytes in everything written so far, the head included.
        if (m_document.view().contains(id) || m_gases.view().contains(id))
            continue;
        line(2, "<mix id=\"", id, "\">");
        line.element(3, "name", mix.name());
        line.element(3, "o2", Fixed(mix.FO2, 3));
        line.element(3, "n2", Fixed(mix.FN2, 3));
        line.element(3, "he", Fixed(mix.FHe, 3));
        line(3, "<ar>0.000</ar>");
        line(3, "<h2>0.000</h2>");
        line(2, "</mix>");
    }
}

void UddfDocument::addDive(const ExportDive &export_)
{
    const TDiveData &info = export_.dive.Info;
    // Sub-second periods keep their fraction rather than collapsing every time to zero.
    const UddfWalk walk(export_.dive, export_.X1SamplePeriodx4 / 4.0);
    const UddfTotals &totals = walk.totals();
    Lines line(m_document);
    if (!m_profiles) {
        // Every gas is known by now: the profiles follow their definitions.
        appendGasDefinitions();
        line(1, "<profiledata>");
        line(2, "<repetitiongroup id=\"id_repgrp_1\">");
        m_profiles = true;
    }

    // The escaped export name becomes the dive's id directly.
    line(3, "<dive id=\"", uddfEscaped(export_.name), "\">");
    line(4, "<informationbeforedive>");
    // Written for every dive, zero included.
    line.element(5, "divenumber", Fixed(qint64(info.DiveNumber)));
    line.element(5, "datetime", stamp(DayNumber::toDateTime(info.DiveStartTime)));
    line(5, "<surfaceintervalbeforedive>");
    // One decimal is kept: 90 minutes gives "5400.0".
    line.element(6, "passedtime", Fixed(info.SurfInt * 60.0, 1));
    line(5, "</surfaceintervalbeforedive>");
    line.element(5, "altitude", Fixed(double(totals.altitude), 1));
    line(4, "</informationbeforedive>");

    line(4, "<samples>");
    for (int k = 0; k < walk.waypointCount(); ++k) {
        const UddfWaypoint w = walk.waypoint(k);
        line(5, "<waypoint>");
        // The children of a waypoint follow a fixed order here: depth, divetime, switchmix,
        // temperature, setpo2, decostop, battery.
        if (w.place == UddfWaypoint::Sample)
            line.element(6, "depth", Fixed(w.depth, 2));
        else
            line(6, "<depth>0.0</depth>");
        if (w.place == UddfWaypoint::Start)
            line(6, "<divetime>0.0</divetime>");
        else
            line.element(6, "divetime", Fixed(w.divetime, 1));
        if (w.switchTo)
            line(6, "<switchmix ref=\"", w.switchTo->id(), "\"/>");
        if (w.temperature)
            line.element(6, "temperature", Fixed(*w.temperature, 2));
        if (w.setpo2)
            line.element(6, "setpo2", Fixed(qint64(*w.setpo2)));
        if (w.decostop)
            line(6, "<decostop kind=\"mandatory\" decodepth=\"", Fixed(w.decostop->depth, 1),
                 "\" duration=\"", Fixed(w.decostop->duration, 1), "\"/>");
        if (w.battery)
            line(6, "<batterychargecondition deviceref=\"my_divecomputer\">", Fixed(*w.battery, 2),
                 "</batterychargecondition>");
        line(5, "</waypoint>");
    }
    line(4, "</samples>");

    line(4, "<informationafterdive>");
    // Without samples this writes the fallback: 9999.9 + 273.15 gives "10273.05".
    line.element(5, "lowesttemperature", Fixed(totals.lowestTemperature.value_or(kNoLowestTemperature), 2));
    line.element(5, "greatestdepth", Fixed(totals.greatestDepth, 2));
    line.element(5, "diveduration", Fixed(totals.duration, 1));
    line(5, "<diveplan>dive-computer</diveplan>");
    // The notes element is written whenever notes exist, even when every line is empty.
    if (export_.notes) {
        line(5, "<notes>");
        for (const QString &text : *export_.notes) {
            if (!text.isEmpty())
                line.element(6, "para", uddfEscaped(text));
        }
        line(5, "</notes>");
    }
    line(4, "</informationafterdive>");
    line(3, "</dive>");
}

// When fileCount is zero, no block is written. Otherwise the block goes in with whatever m_gases
// holds, possibly nothing.
void UddfDocument::appendGasDefinitions()
{
    if (m_fileCount == 0)
        return;
    Lines line(m_document);
    line(1, "<gasdefinitions>");
    m_document.append(m_gases.view());
    line(1, "</gasdefinitions>");
}

QByteArray UddfDocument::take()
{
    // The head waits for the gas definitions, which are complete at the first dive.
    return m_profiles ? m_document.take() : QByteArray();
}

// Closes profiledata when a dive was added. Without dives, the gas definitions still go in before
// the closing uddf tag.
QByteArray UddfDocument::finish()
{
    Lines line(m_document);
    if (m_profiles) {
        line(2, "</repetitiongroup>");
        line(1, "</profiledata>");
    } else {
        appendGasDefinitions();
    }
    line(0, "</uddf>");
    return m_document.take();
}
