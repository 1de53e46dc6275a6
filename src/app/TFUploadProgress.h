#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

// "Upload progress": the small always-on-top window of the online uploads, a status line and a bar.
class TFUploadProgress : public QWidget
{
    Q_OBJECT

public:
    explicit TFUploadProgress(QWidget *parent = nullptr);

    // Shows the message at once; the icon is the window's own.
    void Status(int icon, const QString &message);
    void setPosition(int percent);

    QLabel *LabelInfo = nullptr;
    QLabel *Image = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QStatusBar *StatusBar = nullptr;

Q_SIGNALS:
    // "Cancel": the running online database upload is to stop.
    void cancelRequested();
};
