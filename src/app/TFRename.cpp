/*
 * A dialog with two roles: it edits the display name of one dive, and it holds the default naming
 * scheme for new dives. editAlias runs it modally and returns the alias edit's text on OK. The
 * scheme lives in three tagged radio buttons, the add/subtract checkbox and three edits, and
 * scheme() reads them into an AliasScheme::Scheme on every call. The constructor builds the
 * controls and then loads the stored settings into them. Each radio or checkbox click, and each
 * key release in the two alias edits, re-enables the matching edits and redraws the example from
 * the current scheme and today's date. Save writes the scheme and closes the dialog with reject.
 * newDiveNames and ApplyDefaultAliases both work from the controls' current state.
 */
#include "TFRename.h"

#include "SerialMap.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The name of the dynamic property in which each scheme control carries its AliasScheme kind as an
// int.
const char *const kTag = "Tag";
// The smallest size of the dialog; the layout may make it larger but never smaller.
constexpr QSize kClientSize(320, 426);

int tagOf(const QObject *control)
{
    // A null control, as when no radio button is checked, reads as 0.
    return control ? control->property(kTag).toInt() : 0;
}

} // namespace

TFRename::TFRename(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FRename"));
    setWindowTitle(QStringLiteral("Rename a file "));
    createControls();
    LoadAliasSettings();
}

void TFRename::createControls()
{
    // Laid out rather than placed, so that every text gets the room it needs in the platform's font;
    // the dialog keeps at least its drawn size.
    const auto edit = [this](const char *name, int width) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(width);
        return e;
    };
    const auto button = [this](const char *name, const char *text) {
        auto *b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumSize(80, 25);
        // With autoDefault off, giving focus to Save or Cancel does not make that button the one
        // Enter presses; OK is made the default explicitly at 426.
        b->setAutoDefault(false);
        return b;
    };
    const auto label = [](const char *text) {
        return new QLabel(QString::fromUtf8(text));
    };
    // With stretchFirst set, the widgets are pushed to the right, as the button rows need;
    // otherwise they are pushed to the left.
    const auto row = [](std::initializer_list<QWidget *> widgets, bool stretchFirst) {
        auto *layout = new QHBoxLayout;
        if (stretchFirst)
            layout->addStretch();
        for (QWidget *w : widgets)
            layout->addWidget(w);
        if (!stretchFirst)
            layout->addStretch();
        return layout;
    };

    EditFilename = edit("EditFilename", 296);
    // Read-only: only the display name below can be edited.
    EditFilename->setReadOnly(true);
    EditAlias = edit("EditAlias", 296);
    // The event filter turns Enter in the alias edit into a move to the next field.
    EditAlias->installEventFilter(this);
    ButtonOk = button("ButtonOk", "OK");
    ButtonOk->setDefault(true);
    ButtonCancel = button("ButtonCancel", "Cancel");
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *group = new QButtonGroup(this);
    RadioBtnOff = new QRadioButton(QStringLiteral("  Use the s/n, dive number and date."), this);
    RadioBtnOff->setObjectName(QStringLiteral("RadioBtnOff"));
    RadioBtnOff->setProperty(kTag, int(AliasScheme::akOff));
    RadioBtnOff->setChecked(true);
    RadioBtnDate = new QRadioButton(this);
    RadioBtnDate->setObjectName(QStringLiteral("RadioBtnDate"));
    RadioBtnDate->setProperty(kTag, int(AliasScheme::akDate));
    EditAlias2 = edit("EditAlias2", 140);
    // These starting texts are overwritten by LoadAliasSettings, which receives the current
    // control values as its defaults.
    EditAlias2->setText(QStringLiteral("Fred"));
    RadioBtnDiveN = new QRadioButton(this);
    RadioBtnDiveN->setObjectName(QStringLiteral("RadioBtnDiveN"));
    RadioBtnDiveN->setProperty(kTag, int(AliasScheme::akDiveNumber));
    EditAlias1 = edit("EditAlias1", 140);
    EditAlias1->setText(QStringLiteral("My dive"));
    CheckBoxAddSub = new QCheckBox(QStringLiteral("Add / subtract from dive number."), this);
    CheckBoxAddSub->setObjectName(QStringLiteral("CheckBoxAddSub"));
    // The checkbox carries the dive-number tag, so clicking it calls RadioBtnDefaultClick with
    // akDiveNumber and the dive-number edits stay enabled. The checkbox itself is only enabled
    // while that radio button is checked.
    CheckBoxAddSub->setProperty(kTag, int(AliasScheme::akDiveNumber));
    EditExtraNum = edit("EditExtraNum", 60);
    EditExtraNum->setMaximumWidth(60);
    EditExtraNum->setText(QStringLiteral("12"));
    EditDefaultAlias = edit("EditDefaultAlias", 232);
    EditDefaultAlias->setReadOnly(true);
    ButtonSave = button("ButtonSave", "Save");
    auto *cancel = button("ButtonCancel2", "Cancel");
    // Saving also closes the dialog with reject, so an editAlias call that is running at that
    // moment returns nothing.
    connect(ButtonSave, &QPushButton::clicked, this, [this] {
        SaveAliasSettings();
        reject();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The radio buttons' edits line up under the text of "Use the s/n...".
    const int indent = 22;
    auto *scheme = new QGridLayout;
    // Column 0 is at least as wide as the indent; the first radio button spans all three columns,
    // so the edits in column 1 start under its text.
    scheme->setColumnMinimumWidth(0, indent);
    scheme->addWidget(RadioBtnOff, 0, 0, 1, 3);
    scheme->addWidget(RadioBtnDate, 1, 0);
    scheme->addWidget(EditAlias2, 1, 1);
    scheme->addWidget(label("+ date"), 1, 2);
    scheme->addWidget(RadioBtnDiveN, 2, 0);
    scheme->addWidget(EditAlias1, 2, 1);
    scheme->addWidget(label("+ dive number"), 2, 2);
    // The checkbox and the extra-number edit sit under the dive-number edit, in columns 1 and 2.
    scheme->addLayout(row({CheckBoxAddSub, EditExtraNum}, false), 3, 1, 1, 2);
    scheme->setColumnStretch(2, 1);

    auto *example = new QHBoxLayout;
    example->addWidget(label("Example:"));
    example->addWidget(EditDefaultAlias, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->addWidget(label("The selected file - Enter or edit the Display name."));
    layout->addSpacing(4);
    layout->addWidget(label("Disk file name"));
    layout->addWidget(EditFilename);
    layout->addWidget(label("Display name"));
    layout->addWidget(EditAlias);
    layout->addLayout(row({ButtonOk, ButtonCancel}, true));
    layout->addSpacing(16);
    layout->addWidget(label("All future dive uploads - Set a default alias naming scheme."));
    layout->addLayout(scheme);
    layout->addSpacing(8);
    layout->addLayout(example);
    layout->addStretch();
    layout->addLayout(row({ButtonSave, cancel}, true));
    // Each dimension is the larger of the layout's size hint and 320x426.
    setFixedSize(layout->sizeHint().expandedTo(kClientSize));

    for (QRadioButton *radio : {RadioBtnOff, RadioBtnDate, RadioBtnDiveN}) {
        group->addButton(radio);
        // Each radio button passes its own tag, so the enable state follows the button that was
        // clicked.
        connect(radio, &QRadioButton::clicked, this, [this, radio] { RadioBtnDefaultClick(tagOf(radio)); });
    }
    connect(CheckBoxAddSub, &QCheckBox::clicked, this,
            [this] { RadioBtnDefaultClick(tagOf(CheckBoxAddSub)); });
    // These two edits are filtered for key releases, so the example follows their text as it is
    // typed.
    for (QLineEdit *e : {EditAlias1, EditAlias2})
        e->installEventFilter(this);
    // Sets the enable state for the checked "Off" button before any stored settings are loaded.
    RadioBtnDefaultClick(AliasScheme::akOff);
}

QRadioButton *TFRename::checkedRadio() const
{
    // Returns the first checked button, or nullptr when none is checked.
    for (QRadioButton *radio : {RadioBtnOff, RadioBtnDate, RadioBtnDiveN}) {
        if (radio->isChecked())
            return radio;
    }
    return nullptr;
}

std::optional<QString> TFRename::editAlias(const QString &fileName, const QString &alias)
{
    EditFilename->setText(fileName);
    EditAlias->setText(alias);
    EditAlias->setFocus();
    // exec blocks until OK (accept), Cancel or Esc (reject) closes the dialog.
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return EditAlias->text();
}

AliasScheme::Scheme TFRename::scheme() const
{
    AliasScheme::Scheme s;
    // The kind is the tag of the checked radio button; it is 0 when no button is checked.
    s.kind = tagOf(checkedRadio());
    s.addSub = CheckBoxAddSub->isChecked();
    s.aliasNum = EditAlias1->text();
    s.aliasDate = EditAlias2->text();
    s.extraNum = EditExtraNum->text();
    return s;
}

QString TFRename::ApplyDefaultAliases(const QList<TNewDiveUpload> &dives)
{
    return AliasScheme::ApplyDefaultAliases(scheme(), dives, SerialMap::filePath());
}

void TFRename::LoadAliasSettings()
{
    bool kindStored = false;
    // The current control values serve as defaults for anything not stored; kindStored reports
    // whether a kind was found.
    const AliasScheme::Scheme s = AliasScheme::LoadAliasSettings(scheme(), &kindStored);
    if (kindStored) {
        for (QRadioButton *radio : {RadioBtnOff, RadioBtnDate, RadioBtnDiveN}) {
            // If no radio tag matches the stored kind, the button checked before stays checked.
            if (tagOf(radio) == s.kind)
                radio->setChecked(true);
        }
    }
    CheckBoxAddSub->setChecked(s.addSub);
    EditAlias1->setText(s.aliasNum);
    EditAlias2->setText(s.aliasDate);
    EditExtraNum->setText(s.extraNum);
    // Re-applies the enable state and the example for whichever kind ended up checked.
    RadioBtnDefaultClick(tagOf(checkedRadio()));
}

void TFRename::SaveAliasSettings()
{
    AliasScheme::SaveAliasSettings(scheme());
}

void TFRename::RefreshAliasExample()
{
    EditDefaultAlias->setText(AliasScheme::exampleText(scheme(), QDate::currentDate()));
}

void TFRename::RadioBtnDefaultClick(int tag)
{
    // For example, akDate enables only EditAlias2, and akOff disables all four controls.
    const bool diveNumber = tag == AliasScheme::akDiveNumber;
    EditAlias1->setEnabled(diveNumber);
    EditExtraNum->setEnabled(diveNumber);
    CheckBoxAddSub->setEnabled(diveNumber);
    EditAlias2->setEnabled(tag == AliasScheme::akDate);
    RefreshAliasExample();
}

bool TFRename::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EditAlias && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter or Return in the alias edit is consumed here, so it never reaches the default OK
        // button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter moves on rather than closing the dialog.
            focusNextChild();
            return true;
        }
    }
    // Key release rather than key press, so that the edit's text already includes the typed
    // character when the example is rebuilt.
    if ((watched == EditAlias1 || watched == EditAlias2) && event->type() == QEvent::KeyRelease)
        RefreshAliasExample();
    // Every event, including filtered key releases, is still passed on to the base class.
    return QDialog::eventFilter(watched, event);
}

QString TFRename::newDiveNames(const QList<TNewDiveUpload> &dives)
{
    // With no scheme chosen, dives numbered 12 and 13 give "12, 13, ".
    if (!RadioBtnOff->isChecked())
        return ApplyDefaultAliases(dives);
    QString names;
    for (const TNewDiveUpload &dive : dives)
        names += QString::number(dive.DiveNumber) + QStringLiteral(", ");
    return names;
}
