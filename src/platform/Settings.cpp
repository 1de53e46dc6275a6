/*
 * Keeps the program's settings in one INI file under the user's config folder, read and written
 * through QSettings. Readers get nothing when the file is absent, so reading never creates it.
 * Writers create the folder and an empty owner-only file first. Each write is skipped when the
 * stored value already equals the new one. Changes reach disk on sync(), which writable objects
 * also run from their destructor, and sync() then resets the file to owner read and write only.
 */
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
    // The empty file is made before QSettings first writes, so it has owner-only permissions from
    // the start. If it cannot be opened, QSettings still works on the path.
    if (writable && !QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly, kOwnerOnly))
            file.close();
    }
    m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

// A moved-from object keeps a null m_settings, which is why the destructor checks it before
// syncing.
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
    const QString path = m_settings->fileName();
    const QFileDevice::Permissions others =
        QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions now = QFile::permissions(path);
    // Any group or other bit, owner execute, or missing owner read or write sets the permissions
    // to exactly owner read and write.
    if ((now & others) || (now & kOwnerOnly) != kOwnerOnly)
        QFile::setPermissions(path, kOwnerOnly);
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
    // A stored value that does not convert, such as "abc", gives the default.
    return ok ? value : defaultValue;
}

bool Settings::readBool(const QString &name, bool defaultValue) const
{
    const QVariant value = m_settings->value(name);
    // An absent name gives an invalid QVariant and so the default; a present one is converted by
    // QVariant::toBool.
    return value.isValid() ? value.toBool() : defaultValue;
}

QByteArray Settings::readBinary(const QString &name) const
{
    return m_settings->value(name).toByteArray();
}

// QSettings rewrites its file for every value set, even one it holds already: a window closed
// untouched would replace the file with the same bytes.
void Settings::writeString(const QString &name, const QString &value)
{
    if (!valueExists(name) || readString(name) != value)
        m_settings->setValue(name, value);
}

void Settings::writeInteger(const QString &name, int value)
{
    // ~value always differs from value, so an unconvertible stored value counts as different. With
    // value 5 and "x" stored, the read gives -6 and 5 is written.
    if (!valueExists(name) || readInteger(name, ~value) != value)
        m_settings->setValue(name, value);
}

void Settings::writeBool(const QString &name, bool value)
{
    // The same trick with !value: a value that cannot be read never matches.
    if (!valueExists(name) || readBool(name, !value) != value)
        m_settings->setValue(name, value);
}

void Settings::writeBinary(const QString &name, const QByteArray &value)
{
    if (!valueExists(name) || readBinary(name) != value)
        m_settings->setValue(name, value);
}

void Settings::deleteValue(const QString &name)
{
    // remove is called only for a name that is present, so an absent name leaves the file
    // untouched.
    if (valueExists(name))
        m_settings->remove(name);
}
