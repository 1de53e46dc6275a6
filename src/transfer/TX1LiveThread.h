#pragma once

#include "IspEnvironment.h"
#include "TDiveDownloadThread.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// One X1 download (or one check-list upload): opens the link, reads identity and header, then runs
// the shared dive download over the link's 528-byte pages and closes the link.
class TX1LiveThread : public TDiveDownloadThread
{
    Q_OBJECT
public:
    explicit TX1LiveThread(QObject *parent = nullptr);
    ~TX1LiveThread() override;

    void setPort(const QByteArray &port) { FPort = port; }
    void setDriversDir(const QString &dir) { FDriversDir = dir; }
    void setUploadPage(std::optional<QByteArray> page) { FUploadPage = std::move(page); }

    // Read only after the thread has finished.
    const QByteArray &X1ConfigRecord() const { return m_x1ConfigRecord; } // 740 bytes, 0xFF fill

    SessionResults results() const override;

protected:
    void run() override;
    bool ReadDevicePage(int page, char *buffer) override;
    bool stopping() const override;
    QByteArray DeviceText() const override;
    int ConfigurationPage() const override;
    bool TakeConfiguration(const QByteArray &page) override;

private:
    void Execute();
    void Download();
    // How the steps leave the link, whether they ran to their end, failed or were stopped.
    enum class StepResult {
        LinkNotOpened, // nothing to close
        CloseLink,     // the link is open: the session ends with CloseSession
    };
    StepResult DownloadSteps();
    void CloseSession();
    bool WritePage(int page, const char *buffer);
    bool TransferPage(const std::function<int()> &attempt);
    bool disconnected();

    QString FDriversDir;
    QByteArray FPort = "USB";
    std::optional<QByteArray> FUploadPage;
    ISP_ENVIRONMENT IspEnvironment;

    bool m_linkOpen = false;
    bool m_disconnectionPosted = false;
    int m_firmwareNumber = 0;
    QByteArray m_x1ConfigRecord;
};
