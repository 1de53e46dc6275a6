#pragma once

#include "ImportServiceKeys.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>

// One pass of the background conversion over the dive store: plain (legacy, uncompressed) dive files
// are sealed, server-keyed ones re-keyed through the import service. A file that cannot be converted
// stays exactly as it was. The pass runs only when the store changed since the last one (the
// fingerprint in SettingsKeys::kConversionFingerprint).

enum class ConversionAction { Sealed, Rekeyed, Skipped };

struct ConversionEntry
{
    QString fileName; // without folder
    ConversionAction action = ConversionAction::Skipped;
    QString reason;      // why a file was skipped
    bool failed = false; // skipped although it still needs converting
};

struct ConversionReport
{
    bool unchanged = false;      // the fingerprint matched: no pass was made
    bool interrupted = false;    // stopped before the last file
    std::optional<bool> network; // the network test's outcome, when it was made
    std::uint32_t fingerprint = 0;
    QList<ConversionEntry> entries;
};

class ConversionPass
{
public:
    struct Options
    {
        QString storeFolder;
        QUrl importService;
        QUrl networkTestPage;
        std::optional<ImportServiceKeys> keys;
        bool ignoreFingerprint = false;
        std::function<bool()> stopRequested;
        std::function<void(const ConversionEntry &)> fileDone;
    };

    // The store folder and the servers and keys from the settings.
    static Options defaultOptions();
    // (sum of the sizes of the store's dive files) × (their number), in 32-bit arithmetic.
    static std::uint32_t storeFingerprint(const QString &storeFolder);

    explicit ConversionPass(Options options);
    ConversionReport run();

private:
    bool stopRequested() const { return m_options.stopRequested && m_options.stopRequested(); }
    ConversionEntry convert(const QString &path);
    ConversionEntry seal(const QString &path, const QByteArray &content);
    ConversionEntry rekey(const QString &path, const QByteArray &content);
    bool networkAvailable();

    Options m_options;
    std::optional<bool> m_network;
};
