#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
const QString kOrganisation = QStringLiteral("Tidewell");
const QString kApplication = QStringLiteral("Nereon Divelog");
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
} // namespace

QString Settings::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + kOrganisation +
           u'/' + kApplication + QStringLiteral(".conf");
}

std::optional<Settings> Settings::openForReading()
{
    if (!QFileInfo::exists(filePath()))
        return std::nullopt;
    return Settings(false);
}

Settings Settings::openForWriting()
{
    return Settings(true);
}

Settings::Settings(bool writable) : m_writable(writable)
{
    const QString path = filePath();
    if (writable && !QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly, kOwnerOnly))
            file.close();
    }
    m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

Settings::Settings(Settings &&) noexcept = default;
Settings &Settings::operator=(Settings &&) noexcept = default;

Settings::~Settings()
{
    if (m_settings && m_writable)
        sync();
}

bool Settings::sync()
{
    m_settings->sync();
    restrictPermissions();
    return m_settings->status() == QSettings::NoError;
}

void Settings::restrictPermissions()
{
    // QSettings replaces the file on sync; make sure the new one is owner-only too.
    QFile::setPermissions(m_settings->fileName(), kOwnerOnly);
}

bool Settings::valueExists(const QString &name) const
{
    return m_settings->contains(name);
}

QString Settings::readString(const QString &name, const QString &defaultValue) const
{
    return m_settings->value(name, defaultValue).toString();
}

int Settings::readInteger(const QString &name, int defaultValue) const
{
    bool ok = false;
    const int value = m_settings->value(name).toInt(&ok);
    return ok ? value : defaultValue;
}

bool Settings::readBool(const QString &name, bool defaultValue) const
{
    const QVariant value = m_settings->value(name);
    return value.isValid() ? value.toBool() : defaultValue;
}

QByteArray Settings::readBinary(const QString &name) const
{
    return m_settings->value(name).toByteArray();
}

void Settings::writeString(const QString &name, const QString &value)
{
    m_settings->setValue(name, value);
}

void Settings::writeInteger(const QString &name, int value)
{
    m_settings->setValue(name, value);
}

void Settings::writeBool(const QString &name, bool value)
{
    m_settings->setValue(name, value);
}

void Settings::writeBinary(const QString &name, const QByteArray &value)
{
    m_settings->setValue(name, value);
}

void Settings::deleteValue(const QString &name)
{
    m_settings->remove(name);
}
