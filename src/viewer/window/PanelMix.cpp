/*
 * Builds and runs the gas consumption (SAC) panel: one row per gas mix of a dive, each with a tank
 * chosen from the tank list read from the gas mixes file, the start and finish pressures and the
 * computed rate. BuildGasPanel must run first: it replaces the rows, reloads the tank list and
 * restores the dive's saved choices from the selection file with the row signals blocked. After
 * that, each edit goes through GasMixSACOnChange, which recomputes that row and sets
 * MixesAdjusted. SaveGasPanel writes every row back under the dive's keys, and refreshTanks
 * refills the combos in place when the tank list changes.
 */
#include "PanelMix.h"

#include "Folders.h"
#include "GasConsumption.h"
#include "MessageBox.h"
#include "NumberText.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <cmath>

namespace {

// Top of the first row, below the column captions at y 26; row i starts kRowStep lower for each
// row before it, so row 2 starts at 50 + 2 * 30 = 110.
constexpr int kRowTop = 50;

// Reads a pressure in the current locale; an empty or non-numeric text gives nullopt, which both
// the rate and the save treat as missing.
std::optional<float> pressure(const QLineEdit *edit)
{
    bool ok = false;
    const float value = QLocale().toFloat(edit->text(), &ok);
    return ok ? std::optional<float>(value) : std::nullopt;
}

} // namespace

// Fixed-position layout sized for a single row; BuildGasPanel grows the height for each further
// mix.
PanelMix::PanelMix(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
    resize(333, kDesignedHeight);
    auto *title = new QLabel(QStringLiteral("Gas consumption rate per minute (SAC)"), this);
    title->setGeometry(8, 4, 250, 16);
    const std::pair<const char *, int> columns[] = {
        {"Mix", 8}, {"Tank(s)", 48}, {"Start - SPG - Finish", 130}, {"SAC rate", 250}};
    for (const auto &[text, left] : columns) {
        auto *caption = new QLabel(QString::fromLatin1(text), this);
        caption->setGeometry(left, 26, 120, 16);
    }
    auto *setup = new QPushButton(QStringLiteral("Setup"), this);
    setup->setGeometry(262, 3, 45, 20);
    auto *close = new QPushButton(QStringLiteral("X"), this);
    close->setGeometry(310, 3, 20, 20);
    connect(setup, &QPushButton::clicked, this, &PanelMix::setupClicked);
    connect(close, &QPushButton::clicked, this, &PanelMix::closeClicked);
}

void PanelMix::addRow(int index)
{
    Row row;
    // Rows are stacked kRowStep apart, matching the height BuildGasPanel gives the panel.
    const int top = kRowTop + kRowStep * index;
    row.mix = new QLabel(this);
    row.mix->setGeometry(8, top + 2, 38, 18);
    row.combo = new QComboBox(this);
    row.combo->setGeometry(48, top, 78, 22);
    row.from = new QLineEdit(this);
    row.from->setGeometry(130, top, 52, 22);
    row.to = new QLineEdit(this);
    row.to->setGeometry(188, top, 52, 22);
    row.result = new QLabel(this);
    row.result->setGeometry(246, top + 2, 84, 18);
    // Digits and the full stop only (EditFromToKeyPress).
    const auto *filter = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this);
    // One validator serves both edits; the panel owns it.
    row.from->setValidator(filter);
    row.to->setValidator(filter);
    for (const TTankSize &tank : m_tanks)
        row.combo->addItem(tank.Name);
    // No tank is preselected; GasMixSACOnChange picks the first one on the row's first edit.
    row.combo->setCurrentIndex(-1);
    // Each row's widgets report through its own index, so a row stays tied to its slot in m_rows
    // and m_mixes.
    connect(row.combo, &QComboBox::currentIndexChanged, this, [this, index] { GasMixSACOnChange(index); });
    connect(row.from, &QLineEdit::textChanged, this, [this, index] { GasMixSACOnChange(index); });
    connect(row.to, &QLineEdit::textChanged, this, [this, index] { GasMixSACOnChange(index); });
    // Widgets added after the panel is already shown stay hidden until shown explicitly, so each
    // one is shown here.
    for (QWidget *w : {static_cast<QWidget *>(row.mix), static_cast<QWidget *>(row.combo),
                       static_cast<QWidget *>(row.from), static_cast<QWidget *>(row.to),
                       static_cast<QWidget *>(row.result)})
        w->show();
    m_rows.push_back(row);
}

void PanelMix::setRowSignalsBlocked(bool blocked)
{
    for (const Row &row : m_rows)
        for (QObject *o : {static_cast<QObject *>(row.combo), static_cast<QObject *>(row.from),
                           static_cast<QObject *>(row.to)})
            o->blockSignals(blocked);
}

void PanelMix::BuildGasPanel(const std::vector<TGasMix> &mixes, const QString &diveFile)
{
    // The row widgets are children of the panel, so the old rows are deleted one by one before the
    // rows of the new dive are built.
    for (const Row &row : m_rows)
        for (QWidget *w : {static_cast<QWidget *>(row.mix), static_cast<QWidget *>(row.combo),
                           static_cast<QWidget *>(row.from), static_cast<QWidget *>(row.to),
                           static_cast<QWidget *>(row.result)})
            delete w;
    m_rows.clear();
    m_mixes = mixes;
    m_diveFile = diveFile;
    // A freshly built panel counts as unedited; the blocked signals below keep a restore from
    // setting the flag again.
    MixesAdjusted = false;
    QString error;
    // A missing or unreadable tank list leaves the combos empty rather than half filled.
    if (!GasConsumption::readTankList(Folders::current().gasMixesFile, m_tanks, &error))
        m_tanks.clear();
    // The designed height already holds one row, so 3 mixes give 87 + 30 * 2 = 147 pixels, and 0
    // or 1 mix give 87.
    const int extra = std::max(0, int(mixes.size()) - 1);
    resize(width(), kDesignedHeight + kRowStep * extra);
    for (int i = 0; i < int(mixes.size()); ++i)
        addRow(i);

    std::vector<GasConsumption::GasSelection> records;
    const auto keys = GasConsumption::diveKeys(diveFile);
    // Without keys for the dive file or a readable selection file, the rows stay blank.
    if (keys && GasConsumption::readSelections(Folders::current().gasSelectionFile, records, &error)) {
        // Blocked so the restored texts neither run GasMixSACOnChange nor mark the panel as
        // adjusted.
        setRowSignalsBlocked(true);
        for (const auto &s : GasConsumption::selectionsOf(records, *keys)) {
            // A record naming a row this dive does not have is skipped.
            if (s.row < 0 || s.row >= rowCount())
                continue;
            const Row &row = m_rows[std::size_t(s.row)];
            // The tank is matched by name; a name missing from the current list leaves the combo
            // with nothing chosen (-1), while the rate is still computed from the saved tank.
            row.combo->setCurrentIndex(row.combo->findText(s.tank.Name));
            row.from->setText(NumberText::oneOptionalDecimal(QLocale(), s.startP));
            row.to->setText(NumberText::oneOptionalDecimal(QLocale(), s.endP));
            row.result->setText(
                GasConsumption::CalculateMixSAC(s.tank, s.startP, s.endP, m_mixes[std::size_t(s.row)]));
        }
        setRowSignalsBlocked(false);
    }
    // Mix labels are whole percentages: FO2 0.32 gives "32", and FO2 0.21 with FHe 0.35 gives
    // "21/35".
    for (int i = 0; i < rowCount(); ++i) {
        const TGasMix &mix = m_mixes[std::size_t(i)];
        QString text = QString::number(std::lround(mix.FO2 * 100));
        if (mix.FHe > 0)
            text += u'/' + QString::number(std::lround(mix.FHe * 100));
        m_rows[std::size_t(i)].mix->setText(text);
    }
}

void PanelMix::GasMixSACOnChange(int index)
{
    const Row &row = m_rows[std::size_t(index)];
    // With no tanks in the list no rate can be computed, and the edit does not mark the panel as
    // adjusted.
    if (row.combo->count() == 0)
        return;
    if (row.combo->currentIndex() < 0) {
        // Blocked so that choosing the default tank does not call this method again.
        const QSignalBlocker blocker(row.combo);
        row.combo->setCurrentIndex(0);
    }
    // The old rate is cleared first, so an incomplete or invalid row shows no result.
    row.result->clear();
    // Any edit counts, even one that leaves the row incomplete, so closing the window tries to
    // save.
    MixesAdjusted = true;
    if (row.from->text().isEmpty() || row.to->text().isEmpty())
        return;
    const auto start = pressure(row.from);
    const auto end = pressure(row.to);
    const int tank = row.combo->currentIndex();
    if (!start || !end || tank < 0 || tank >= int(m_tanks.size()))
        return; // a text that is no number leaves the result empty
    row.result->setText(GasConsumption::CalculateMixSAC(m_tanks[std::size_t(tank)], *start, *end,
                                                        m_mixes[std::size_t(index)]));
}

void PanelMix::SaveGasPanel()
{
    // Cleared even when nothing is written, so the window's close does not try again.
    MixesAdjusted = false;
    const auto keys = GasConsumption::diveKeys(m_diveFile);
    if (!keys || m_rows.empty())
        return;
    std::vector<GasConsumption::GasSelection> rows;
    for (int i = 0; i < rowCount(); ++i) {
        const Row &row = m_rows[std::size_t(i)];
        const int tank = row.combo->currentIndex();
        const auto start = pressure(row.from);
        const auto end = pressure(row.to);
        // Either every row is saved or none is, so a stored selection never has a row without its
        // tank or pressures.
        if (tank < 0 || tank >= int(m_tanks.size()) || !start || !end)
            return; // an incomplete panel saves nothing
        GasConsumption::GasSelection s;
        s.tank = m_tanks[std::size_t(tank)];
        s.row = i;
        s.startP = *start;
        s.endP = *end;
        rows.push_back(s);
    }
    QString error;
    if (!GasConsumption::saveSelections(Folders::current().gasSelectionFile, *keys, rows, &error))
        MessageBox::show(window(), QMessageBox::Warning, QStringLiteral("Gas consumption|") + error);
}

void PanelMix::refreshTanks()
{
    QString error;
    // The same fallback as BuildGasPanel: an unreadable list empties every combo.
    if (!GasConsumption::readTankList(Folders::current().gasMixesFile, m_tanks, &error))
        m_tanks.clear();
    for (const Row &row : m_rows) {
        const QString chosen = row.combo->currentText();
        // The blocker keeps the rebuild from running GasMixSACOnChange and marking the panel as
        // adjusted.
        const QSignalBlocker blocker(row.combo);
        row.combo->clear();
        for (const TTankSize &tank : m_tanks)
            row.combo->addItem(tank.Name);
        // The old choice is found again by name; if the tank has gone, the combo shows none and
        // its stale rate is cleared.
        row.combo->setCurrentIndex(row.combo->findText(chosen));
        if (row.combo->currentIndex() < 0)
            row.result->clear();
    }
}

QString PanelMix::mixText(int row) const
{
    // row must lie in 0 to rowCount() - 1; there is no range check.
    return m_rows[std::size_t(row)].mix->text();
}

QString PanelMix::resultText(int row) const
{
    return m_rows[std::size_t(row)].result->text();
}
