#pragma once

#include "ByteWriter.h"
#include "UddfWriter.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// Who wrote an exported document.
struct UddfGenerator
{
    QString name;    // the main window's caption
    QString version; // the program's version
    QString ownerId = QStringLiteral("diver");
    QDateTime now = QDateTime::currentDateTime();
};

// Mix identifier and name of a gas, as both UDDF documents define mixes.
struct UddfMix
{
    double FO2 = 0;
    double FHe = 0;
    double FN2 = 0;
    static UddfMix of(const TDiveSeg &seg);
    QString id() const;
    QString name() const;
};

// What a sample's waypoint reports beyond depth and time, by comparison with the sample before.
struct UddfWaypointEvents
{
    std::optional<UddfMix> switchTo;  // the gas when FO2 changed
    std::optional<float> temperature; // tenths of a degree Celsius, when it changed
    std::optional<float> setpo2;      // bar, on closed circuit when the setpoint or reading moved
    bool decostop = false;            // the first stop's depth or time changed
};
// Sample i (1 .. SegCount - 2); closed: the dive starts on closed circuit.
UddfWaypointEvents waypointEvents(const TSWDive &dive, int i, bool closed);
// Depths of a dive in feet become metres.
double metresPerDepthUnit(const TDiveData &info);
const TDiveSeg &segmentAt(const TSWDive &dive, int i); // a surface bracket out of range

// The mixes a dive breathes, first the gas of sample 1, then each gas switched to (within 0.009).
std::vector<UddfMix> diveMixes(const TSWDive &dive);

// The UDDF 3.0 document, built as text: fixed element order, tab indents, ISO-8859-1, CR LF.
class UddfDocument : public UddfWriter
{
public:
    UddfDocument(const UddfGenerator &generator, int fileCount);

    void addGases(const TSWDive &dive) override;
    void addDive(const ExportDive &dive) override;
    QByteArray take() override;
    QByteArray finish() override;

private:
    void appendGasDefinitions();

    // ISO-8859-1: the head, then from the first dive on the gas definitions and the dives not yet taken.
    ByteWriter m_document;
    ByteWriter m_gases;
    bool m_profiles = false; // the first dive was added
    int m_fileCount = 0;
};

QString uddfEscaped(const QString &text);
