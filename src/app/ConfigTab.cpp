/*
 * Builds the Config tab at fixed geometry: a caption, a read-only unwrapped memo that starts with
 * the ConfigReport placeholder lines, and a button whose click is passed on as checkListRequested.
 * showReport replaces the memo text only when the report was built or came from old firmware.
 */
#include "ConfigTab.h"

#include "ConfigReport.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

ConfigTab::ConfigTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheetCompConfig"));
    auto *caption = new QLabel(
        QStringLiteral("The current configuration settings of the dive computer are shown below:"), this);
    caption->setGeometry(12, 8, 480, 18);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("MemoDiveConfig"));
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setGeometry(10, 30, 491, 300);
    m_buttonCheckList = new QPushButton(QStringLiteral("Setup Check List"), this);
    m_buttonCheckList->setObjectName(QStringLiteral("ButtonCheckList"));
    m_buttonCheckList->setGeometry(10, 338, 140, 25);
    connect(m_buttonCheckList, &QPushButton::clicked, this, &ConfigTab::checkListRequested);
    m_memo->setPlainText(ConfigReport::placeholder().join(u'\n'));
}

void ConfigTab::showReport(const ConfigReport::Report &report)
{
    // Any other outcome leaves whatever the memo showed before, placeholder or earlier report.
    if (report.outcome != ConfigReport::Report::OldFirmware && report.outcome != ConfigReport::Report::Built)
        return;
    // The font family is changed on the first shown report and stays changed for any later ones.
    QFont font = m_memo->font();
    font.setFamily(QStringLiteral("System"));
    m_memo->setFont(font);
    m_memo->setPlainText(report.lines.join(u'\n'));
}
