/*
 * A dialog that lists the TDC-3 serial numbers whose logs are fetched from the cloud server. On
 * every non-spontaneous show, it clears usernames, units and NewTokenNeeded and fills the list
 * from TDCListedSerials. "Add s/n" is only enabled while the list is empty. It asks for a serial
 * number and then an owner name, and on valid input appends them to the two parallel lists and
 * sets NewTokenNeeded. "Delete All" clears everything and immediately calls TDC3divelogacess with
 * an empty name and an empty list. Callers read the public fields after the dialog closes.
 */
#include "TFTDCLogs.h"

#include "InputBox.h"
#include "TDCSerial.h"
#include "TDCTokenStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
const QString kCaption = QStringLiteral("Add TDC-3 log access");
} // namespace

TFTDCLogs::TFTDCLogs(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("TDC-3 Logs"));
    Label1 = new QLabel(
        QStringLiteral("The logs for these TDC-3 will be retrieved from the cloud server.  Add new s/n "
                       "requires the list to be empty to start over."),
        this);
    Label1->setWordWrap(true);
    ListBoxSN = new QListWidget(this);
    ButtonAdd = new QPushButton(QStringLiteral("Add s/n"), this);
    ButtonDelete = new QPushButton(QStringLiteral("Delete All"), this);
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto *side = new QVBoxLayout;
    side->addWidget(ButtonAdd);
    side->addWidget(ButtonDelete);
    side->addStretch();
    auto *middle = new QHBoxLayout;
    middle->addWidget(ListBoxSN);
    middle->addLayout(side);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ButtonOK);
    bottom->addWidget(ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(middle);
    layout->addLayout(bottom);
    resize(380, 260);

    connect(ButtonAdd, &QPushButton::clicked, this, &TFTDCLogs::ButtonAddClick);
    connect(ButtonDelete, &QPushButton::clicked, this, &TFTDCLogs::ButtonDeleteClick);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFTDCLogs::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as the window system restoring a minimised window, leave untouched
    // the units entered during this showing.
    if (!event->spontaneous())
        FormShow();
}

void TFTDCLogs::FormShow()
{
    usernames.clear();
    units.clear();
    NewTokenNeeded = false;
    ListBoxSN->clear();
    ListBoxSN->addItems(TDCListedSerials());
    setButtonStates();
}

void TFTDCLogs::setButtonStates()
{
    // Add is only possible with an empty list, and Delete All only with a non-empty one.
    ButtonAdd->setEnabled(ListBoxSN->count() == 0);
    ButtonDelete->setEnabled(ListBoxSN->count() != 0);
}

void TFTDCLogs::ButtonAddClick()
{
    const std::optional<QString> typed =
        InputBox::ask(this, kCaption, QStringLiteral("Enter the TDC-3 s/n?   eg.  \"1803-0022\""), QString(),
                      QPoint(10, 30));
    if (!typed)
        return;
    // The typed text is normalised first and then validated; invalid input returns without adding
    // anything and without any message.
    const QString serial = TDCSerial::fromInput(*typed);
    if (!TDCSerial::validInput(serial))
        return;
    const std::optional<QString> name = InputBox::ask(
        this, kCaption, QStringLiteral("Enter the registered owner name - as shown on the TDC-3 screen."),
        QString(), QPoint(20, 40));
    // A cancelled box, or a name of four characters or fewer (for example "Bob"), silently adds
    // nothing.
    if (!name || name->size() <= 4)
        return;
    // Both lists are appended in the same order, so units[i] belongs to usernames[i].
    usernames.append(*name);
    units.append(serial);
    ListBoxSN->addItem(serial);
    // The buttons keep their states, so that several units can be added in one showing.
    NewTokenNeeded = true;
}

void TFTDCLogs::ButtonDeleteClick()
{
    ListBoxSN->clear();
    units.clear();
    usernames.clear();
    QStringList none;
    // The stored units are dropped at once, before OK or Cancel is pressed, so cancelling the
    // dialog afterwards does not bring them back.
    TDC3divelogacess(true, QString(), none);
    setButtonStates();
}
