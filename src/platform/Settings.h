#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QSettings;

// The program's settings key: organisation "Tidewell", application "Nereon Divelog". Value names and
// types are those of the registry key the program has always used. Readers open the key without
// creating it (openForReading gives nothing when no settings were ever written); writers create it.
// The file can hold the cloud token, so it is created readable and writable by its owner only.
class Settings
{
public:
    static std::optional<Settings> openForReading();
    static Settings openForWriting();
    // Where the settings live; follows HOME / XDG_CONFIG_HOME and Qt's test mode.
    static QString filePath();

    Settings(Settings &&) noexcept;
    Settings &operator=(Settings &&) noexcept;
    ~Settings();

    bool valueExists(const QString &name) const;
    QString readString(const QString &name, const QString &defaultValue = {}) const;
    int readInteger(const QString &name, int defaultValue = 0) const;
    bool readBool(const QString &name, bool defaultValue = false) const;
    QByteArray readBinary(const QString &name) const;

    void writeString(const QString &name, const QString &value);
    void writeInteger(const QString &name, int value);
    void writeBool(const QString &name, bool value);
    void writeBinary(const QString &name, const QByteArray &value);
    void deleteValue(const QString &name);

    // Writes pending changes now; also done when the object goes away.
    bool sync();

private:
    explicit Settings(bool writable);
    void restrictPermissions();

    std::unique_ptr<QSettings> m_settings;
    bool m_writable = false;
};
