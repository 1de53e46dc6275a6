#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

// The small always-on-top window the online uploads show their status line and progress in.
class TFUploadProgress : public QDialog
{
    Q_OBJECT

public:
    explicit TFUploadProgress(QWidget *parent = nullptr);

    // Shows the message at once.
    void Status(const QString &message);
    void setPosition(int percent);

    QString statusText() const;
    int position() const;
    QPushButton *cancelButton() const { return m_buttonCancel; }

Q_SIGNALS:
    // "Cancel": the owner stops the running upload.
    void cancelRequested();

private:
    QLabel *m_labelInfo = nullptr;
    QLabel *m_image = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QPushButton *m_buttonCancel = nullptr;
    QStatusBar *m_statusBar = nullptr;
};
