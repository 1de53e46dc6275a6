#pragma once

#include "ByteWriter.h"
#include "UddfWalk.h"
#include "UddfWriter.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Who wrote an exported document.
struct UddfGenerator
{
    QString name;    // the main window's caption
    QString version; // the program's version
    QString ownerId = QStringLiteral("diver");
    QDateTime now = QDateTime::currentDateTime();
};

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
