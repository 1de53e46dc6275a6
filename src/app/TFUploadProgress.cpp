#include "TFUploadProgress.h"

#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>

TFUploadProgress::TFUploadProgress(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FUploadProgress"));
    setWindowTitle(QStringLiteral("Upload progress"));
    setFixedSize(360, 150);
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setPixmap(style()->standardIcon(QStyle::SP_ArrowUp).pixmap(32, 32));
    Image->setGeometry(12, 14, 32, 32);
    LabelInfo = new QLabel(this);
    LabelInfo->setObjectName(QStringLiteral("LabelInfo"));
    LabelInfo->setWordWrap(true);
    LabelInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LabelInfo->setGeometry(56, 8, 292, 44);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setGeometry(12, 60, 336, 18);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setGeometry(268, 86, 80, 25);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFUploadProgress::cancelRequested);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setGeometry(0, 126, 360, 24);
}

void TFUploadProgress::Status(int icon, const QString &message)
{
    Q_UNUSED(icon);
    LabelInfo->setText(message);
    LabelInfo->repaint();
}

void TFUploadProgress::setPosition(int percent)
{
    ProgressBar->setValue(percent);
}
