#pragma once

#include "GasConsumption.h"
#include "UddfDocument.h"

#include <QSet>

class QXmlStreamWriter;

// The same dives as a UDDF 3.2.3 document that validates against the published schema: namespace,
// element order, XML identifiers, the owner's personal block, UTF-8. A dive whose gas panel was filled
// in (its rows among the gas panel's saved records) gets the tanks it breathed from.
class Uddf32Document : public UddfWriter
{
public:
    Uddf32Document(const UddfGenerator &generator, std::vector<GasConsumption::GasSelection> gasPanels = {});

    void addGases(const TSWDive &dive) override;
    void addDive(const ExportDive &dive) override;
    QByteArray finish() override;

private:
    void writeTanks(QXmlStreamWriter &xml, const ExportDive &dive) const;

    UddfGenerator m_generator;
    std::vector<GasConsumption::GasSelection> m_gasPanels;
    std::vector<UddfMix> m_mixes;
    QSet<QString> m_mixIds;
    QSet<QString> m_diveIds;
    QByteArray m_dives; // the dive elements, written by a writer of their own
};

// A mix identifier that is an XML name: "id_tmix18/45" becomes "id_tmix18_45".
QString uddf32MixId(const UddfMix &mix);
