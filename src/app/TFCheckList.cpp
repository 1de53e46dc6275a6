/*
 * Lets the user edit the check list items. FormShow loads the stored list first and remembers
 * whether that read failed. The Upload button then cleans each line and fits it to CheckListWidth,
 * builds the page, keeps its bytes in FlashPageCheckList and saves the list before accepting.
 * Cancel rejects, and the caller then takes no page.
 */
#include "TFCheckList.h"

#include "CheckListPage.h"
#include "CheckListWidth.h"
#include "MessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

TFCheckList::TFCheckList(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCheckList"));
    setWindowTitle(QStringLiteral("Check List"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Fixed size with absolute child geometry; the widgets below are placed to fit inside 260 by
    // 380.
    setFixedSize(260, 380);
    auto *label =
        new QLabel(QStringLiteral("Enter or edit the check list items below.  Upload to the X1.  Note: Max "
                                  "24 lines with up to 18 characters per line."),
                   this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setWordWrap(true);
    label->setGeometry(12, 6, 236, 66);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    Memo->setFont(font);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setGeometry(12, 76, 236, 254);
    ButtonUpload = new QPushButton(QStringLiteral("Upload to X1"), this);
    ButtonUpload->setObjectName(QStringLiteral("ButtonUpload"));
    ButtonUpload->setGeometry(12, 342, 110, 27);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setGeometry(138, 342, 110, 27);
    connect(ButtonUpload, &QPushButton::clicked, this, &TFCheckList::ButtonUploadClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFCheckList::FormShow()
{
    Filename = CheckListPage::filePath();
    QStringList lines;
    QString error;
    // A failed read is kept so that the upload later skips saving and does not overwrite the file
    // it could not read.
    m_readFailed = !CheckListPage::load(lines, &error);
    Memo->setPlainText(lines.join(u'\n'));
    if (m_readFailed)
        MessageBox::show(this, QMessageBox::Critical,
                         QStringLiteral("File error|") + error +
                             QStringLiteral(".\r\nThe check list is not saved."));
    return !m_readFailed;
}

void TFCheckList::ButtonUploadClick()
{
    QStringList lines = Memo->toPlainText().split(u'\n');
    // Splitting empty text gives one empty line, so it is counted as no lines at all.
    if (lines.size() == 1 && lines.first().isEmpty())
        lines.clear();
    if (lines.isEmpty()) {
        QApplication::beep();
        // Declining the erase closes the dialog as cancelled, so no page is taken.
        if (MessageBox::show(this, QMessageBox::Question,
                             QStringLiteral("Confirm|Erase existing check list?"),
                             QMessageBox::Ok | QMessageBox::Cancel, QPoint(-10, 30)) != QMessageBox::Ok) {
            reject();
            return;
        }
    }
    // The memo is refilled with the fitted lines, so the user sees what the page will hold.
    for (QString &line : lines)
        line = CheckListPage::fitWidth(CheckListPage::cleanCharacters(line), CheckListWidth);
    Memo->setPlainText(lines.join(u'\n'));
    const CheckListPage::Page page = CheckListPage::build(lines);
    // An empty page means the build refused the list, for example when there are too many lines.
    // The reason is shown.
    if (page.bytes.isEmpty()) {
        MessageBox::show(this, QMessageBox::Warning, QStringLiteral("Check list|") + page.error);
        return; // the dialog stays open for the user to shorten the list
    }
    // The page is kept before saving, so a failed save still lets the upload go ahead.
    FlashPageCheckList = page.bytes;
    QString error;
    if (!m_readFailed && !CheckListPage::save(lines, &error))
        MessageBox::show(this, QMessageBox::Critical, QStringLiteral("File error|") + error);
    accept();
}
