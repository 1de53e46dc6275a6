#pragma once

#include "AliasScheme.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The rename dialog: the display name of one dive at a time, and the default naming scheme that
// newly transferred dives get. The dialog lives for the whole run; its scheme controls are the scheme.
class TFRename : public QDialog
{
    Q_OBJECT

public:
    explicit TFRename(QWidget *parent = nullptr);

    // Shows the dialog for one dive; the edited alias on OK, nothing on Cancel or Esc.
    std::optional<QString> editAlias(const QString &fileName, const QString &alias);

    AliasScheme::Scheme scheme() const;
    // Gives every new dive its default alias; the aliases, each followed by ", ".
    QString ApplyDefaultAliases(const QList<TNewDiveUpload> &dives);
    // The new dives as the user names them: their default aliases while a scheme is chosen, else
    // their numbers; each followed by ", ".
    QString newDiveNames(const QList<TNewDiveUpload> &dives);

    void LoadAliasSettings();
    void SaveAliasSettings();
    void RefreshAliasExample();
    void RadioBtnDefaultClick(int tag);

    QLineEdit *EditFilename = nullptr;
    QLineEdit *EditAlias = nullptr;
    QLineEdit *EditAlias1 = nullptr;
    QLineEdit *EditAlias2 = nullptr;
    QLineEdit *EditExtraNum = nullptr;
    QLineEdit *EditDefaultAlias = nullptr;
    QRadioButton *RadioBtnOff = nullptr;
    QRadioButton *RadioBtnDiveN = nullptr;
    QRadioButton *RadioBtnDate = nullptr;
    QCheckBox *CheckBoxAddSub = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QPushButton *ButtonSave = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    QRadioButton *checkedRadio() const;
};
