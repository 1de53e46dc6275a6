#include "TFRename.h"

#include "SerialMap.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

const char *const kTag = "Tag";

int tagOf(const QObject *control)
{
    return control ? control->property(kTag).toInt() : 0;
}

} // namespace

TFRename::TFRename(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FRename"));
    setWindowTitle(QStringLiteral("Rename a file "));
    setFixedSize(320, 426);
    createControls();
    LoadAliasSettings();
}

void TFRename::createControls()
{
    const auto label = [this](const char *text, int x, int y, int w) {
        auto *l = new QLabel(QString::fromUtf8(text), this);
        l->setGeometry(x, y, w, 18);
        return l;
    };
    const auto edit = [this](const char *name, int x, int y, int w) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(x, y, w, 22);
        return e;
    };
    const auto button = [this](const char *name, const char *text, int x, int y) {
        auto *b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, y, 80, 25);
        b->setAutoDefault(false);
        return b;
    };

    label("The selected file - Enter or edit the Display name.", 12, 10, 296);
    label("Disk file name", 12, 34, 200);
    EditFilename = edit("EditFilename", 12, 52, 296);
    EditFilename->setReadOnly(true);
    label("Display name", 12, 80, 200);
    EditAlias = edit("EditAlias", 12, 98, 296);
    EditAlias->installEventFilter(this);
    ButtonOk = button("ButtonOk", "OK", 136, 130);
    ButtonOk->setDefault(true);
    ButtonCancel = button("ButtonCancel", "Cancel", 228, 130);
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    label("All future dive uploads - Set a default alias naming scheme.", 12, 176, 296);
    auto *group = new QButtonGroup(this);
    RadioBtnOff = new QRadioButton(QStringLiteral("  Use the s/n, dive number and date."), this);
    RadioBtnOff->setObjectName(QStringLiteral("RadioBtnOff"));
    RadioBtnOff->setGeometry(12, 200, 296, 20);
    RadioBtnOff->setProperty(kTag, int(AliasScheme::akOff));
    RadioBtnOff->setChecked(true);
    RadioBtnDate = new QRadioButton(this);
    RadioBtnDate->setObjectName(QStringLiteral("RadioBtnDate"));
    RadioBtnDate->setGeometry(12, 228, 20, 20);
    RadioBtnDate->setProperty(kTag, int(AliasScheme::akDate));
    EditAlias2 = edit("EditAlias2", 34, 227, 140);
    EditAlias2->setText(QStringLiteral("Fred"));
    label("+ date", 180, 229, 100);
    RadioBtnDiveN = new QRadioButton(this);
    RadioBtnDiveN->setObjectName(QStringLiteral("RadioBtnDiveN"));
    RadioBtnDiveN->setGeometry(12, 256, 20, 20);
    RadioBtnDiveN->setProperty(kTag, int(AliasScheme::akDiveNumber));
    EditAlias1 = edit("EditAlias1", 34, 255, 140);
    EditAlias1->setText(QStringLiteral("My dive"));
    label("+ dive number", 180, 257, 100);
    CheckBoxAddSub = new QCheckBox(QStringLiteral("Add / subtract from dive number."), this);
    CheckBoxAddSub->setObjectName(QStringLiteral("CheckBoxAddSub"));
    CheckBoxAddSub->setGeometry(34, 284, 210, 20);
    CheckBoxAddSub->setProperty(kTag, int(AliasScheme::akDiveNumber));
    EditExtraNum = edit("EditExtraNum", 248, 283, 60);
    EditExtraNum->setText(QStringLiteral("12"));
    label("Example:", 12, 318, 60);
    EditDefaultAlias = edit("EditDefaultAlias", 76, 316, 232);
    EditDefaultAlias->setReadOnly(true);
    ButtonSave = button("ButtonSave", "Save", 136, 380);
    auto *cancel = button("ButtonCancel2", "Cancel", 228, 380);
    connect(ButtonSave, &QPushButton::clicked, this, [this] {
        SaveAliasSettings();
        reject();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    for (QRadioButton *radio : {RadioBtnOff, RadioBtnDate, RadioBtnDiveN}) {
        group->addButton(radio);
        connect(radio, &QRadioButton::clicked, this, [this, radio] { RadioBtnDefaultClick(tagOf(radio)); });
    }
    connect(CheckBoxAddSub, &QCheckBox::clicked, this,
            [this] { RadioBtnDefaultClick(tagOf(CheckBoxAddSub)); });
    for (QLineEdit *e : {EditAlias1, EditAlias2})
        e->installEventFilter(this);
    RadioBtnDefaultClick(AliasScheme::akOff);
}

QRadioButton *TFRename::checkedRadio() const
{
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
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return EditAlias->text();
}

AliasScheme::Scheme TFRename::scheme() const
{
    AliasScheme::Scheme s;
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
    const AliasScheme::Scheme s = AliasScheme::LoadAliasSettings(scheme(), &kindStored);
    if (kindStored) {
        for (QRadioButton *radio : {RadioBtnOff, RadioBtnDate, RadioBtnDiveN}) {
            if (tagOf(radio) == s.kind)
                radio->setChecked(true);
        }
    }
    CheckBoxAddSub->setChecked(s.addSub);
    EditAlias1->setText(s.aliasNum);
    EditAlias2->setText(s.aliasDate);
    EditExtraNum->setText(s.extraNum);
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
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter moves on rather than closing the dialog.
            focusNextChild();
            return true;
        }
    }
    if ((watched == EditAlias1 || watched == EditAlias2) && event->type() == QEvent::KeyRelease)
        RefreshAliasExample();
    return QDialog::eventFilter(watched, event);
}
