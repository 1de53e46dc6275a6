#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <vector>

// One result of splitting the cloud server's answer: a file for the store (a sealed dive file or a
// sealed configuration file) with the line that reports it, or a line alone.
struct TDCImportItem
{
    QString line;
    QString fileName; // empty: a line alone; else a plain name (digits, "_", "-", letters, ".")
    QByteArray content;
    bool dive = false;
    int diveNumber = 0; // of a dive file
};

namespace TDCResponse {

// Splits the body of a retrieval answer into dive files (LOG records: a 256-byte description block of
// zeros and the dive's data, sealed), configuration files (CFG) and report lines (PO2). Every count,
// length, serial and dive number is checked first: a record that fails is skipped with a line and
// yields no file. Pure: nothing is written.
std::vector<TDCImportItem> split(QByteArrayView body, const QLocale &locale = QLocale::system());

// Writes the items' files into the store folder, each in one step, and returns the report lines in
// order, ending with "No new dives.  Upload more from TDC-3" when no dive file was written. A file that
// cannot be written gives an "Error: " line instead of its own. A dive already in the store is kept
// as it is, with a line that says so.
QStringList write(const std::vector<TDCImportItem> &items, const QString &storeFolder,
                  int *divesWritten = nullptr);

} // namespace TDCResponse
