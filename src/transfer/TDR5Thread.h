#pragma once

#include "Dr5DataFiles.h"
#include "TDiveDownloadThread.h"

#include <QByteArray>
#include <QString>

// One DR5/VUR download: copies the two data files from the device's volume into the dive folder, then
// runs the shared dive download over the copied flash image's descrambled 512-byte pages.
class TDR5Thread : public TDiveDownloadThread
{
    Q_OBJECT
public:
    explicit TDR5Thread(QObject *parent = nullptr);
    ~TDR5Thread() override;

    // The volume root that FindDataVolume gave.
    void setVolumeRoot(const QString &root) { m_volumeRoot = root; }
    // The dive folder, where the copies of the data files stay; the store folder when not set.
    void setDataFiles(const QString &folder) { FDataFiles = folder; }

    // Read only after the thread has finished.
    const QByteArray &DR5ConfigRecord() const { return m_dr5ConfigRecord; } // 424 bytes, 0xFF when not read

    SessionResults results() const override;

protected:
    void run() override;
    bool ReadDevicePage(int page, char *buffer) override;
    void ConvertIndexPage(char *page) override;
    QByteArray DeviceText() const override;
    void FinishDiveImage(QByteArray &image, const X1Pages::IndexEntry &entry) override;
    int ConfigurationPage() const override;
    bool TakeConfiguration(const QByteArray &page) override;

private:
    void Execute();
    void Transfer();
    bool CopyDataFiles();
    bool Dr5ReadPage(int page, char *buffer);

    QString FDataFiles;
    QString m_volumeRoot;
    DR5_ENVIRONMENT dr5Environment;
    QByteArray m_dr5ConfigRecord;
};
