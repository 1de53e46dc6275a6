/*
 * A small progress window that stays on top of other windows and sizes itself to its content. It
 * shows an icon and a wrapped message above a progress bar from 0 to 100 and a Cancel button, with
 * a status bar at the bottom. Status replaces the message, re-runs the layout and repaints
 * straight away, so the text appears even while the caller keeps the event loop busy. setPosition
 * moves the bar. Cancel only emits cancelRequested; closing the window is left to whoever receives
 * the signal.
 */
#include "TFUploadProgress.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

TFUploadProgress::TFUploadProgress(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FUploadProgress"));
    setWindowTitle(QStringLiteral("Upload progress"));

    m_image = new QLabel;
    m_image->setObjectName(QStringLiteral("Image"));
    m_image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    m_labelInfo = new QLabel;
    m_labelInfo->setObjectName(QStringLiteral("LabelInfo"));
    m_labelInfo->setWordWrap(true);
    m_labelInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The minimum and maximum widths set the bounds for wrapping: a long message wraps at 420
    // pixels and makes the window taller, not wider.
    m_labelInfo->setMinimumSize(260, 44);
    m_labelInfo->setMaximumWidth(420);
    m_progressBar = new QProgressBar;
    m_progressBar->setObjectName(QStringLiteral("ProgressBar"));
    // QProgressBar ignores any value outside 0 to 100, so the bar keeps its last valid position.
    m_progressBar->setRange(0, 100);
    m_buttonCancel = new QPushButton(QStringLiteral("Cancel"));
    m_buttonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(m_buttonCancel, &QPushButton::clicked, this, &TFUploadProgress::cancelRequested);
    m_statusBar = new QStatusBar;
    m_statusBar->setObjectName(QStringLiteral("StatusBar"));
    // There is no size grip, since the fixed-size constraint below sets the window's size.
    m_statusBar->setSizeGripEnabled(false);

    auto *grid = new QGridLayout;
    grid->addWidget(m_image, 0, 0, Qt::AlignTop);
    grid->addWidget(m_labelInfo, 0, 1);
    grid->addWidget(m_progressBar, 1, 0, 1, 2);
    grid->addWidget(m_buttonCancel, 2, 1, Qt::AlignRight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 0);
    grid->setContentsMargins(12, 0, 12, 4);
    layout->addLayout(grid);
    layout->addWidget(m_statusBar);
    // The window follows its text: an error of several lines shows whole.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFUploadProgress::Status(const QString &message)
{
    m_labelInfo->setText(message);
    // Activating the layout resizes the window to the new text before it is painted.
    if (QLayout *l = layout())
        l->activate();
    // repaint draws at once, rather than waiting for the event loop as update would.
    m_labelInfo->repaint();
}

void TFUploadProgress::setPosition(int percent)
{
    m_progressBar->setValue(percent);
}

QString TFUploadProgress::statusText() const
{
    return m_labelInfo->text();
}

int TFUploadProgress::position() const
{
    return m_progressBar->value();
}
