/*
 * Runs the "Dive logs" tab: a wrapped three-column list of stored dives, its buttons, a popup menu
 * and keyboard shortcuts. reloadList reads the store through DiveList::listStore in the host's
 * chosen order. It fills MasterFileList, whose extension-free names run line for line with the
 * list, and FileNameAlias, which holds the alias records. m_listTag is 0 while the lines are dives
 * and -1 while the empty notice shows, and every selection-based action checks it. View requests
 * open windows through m_diveWindows, which records each window's line so NextBack can step from
 * it. Deleting, renaming and changing the order all end in a fresh reloadList.
 */
#include "DiveLogsTab.h"

#include "AliasScheme.h"
#include "DiveFileName.h"
#include "DiveLogsHost.h"
#include "DiveSmryThread.h"
#include "Folders.h"
#include "MessageBox.h"
#include "PO2Calibration.h"
#include "PdeData.h"
#include "ScreenPlace.h"
#include "SerialMap.h"
#include "Settings.h"
#include "SettingsKeys.h"
#include "Shell.h"
#include "TFDetails.h"
#include "TFPO2CalView.h"
#include "TFRename.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace {

// Each grid cell is 15 px high and (491 - 8) / 3 = 161 px wide, giving three columns across the
// 491 px list.
constexpr int kItemHeight = 13;
const QPoint kRebuildingBoxOffset(10, 200);
constexpr int kBuildWaitMs = 1000;

// The store folder is used as a plain prefix, so it must end with a path separator.
QString storePath(const QString &name)
{
    return Folders::current().storeFolder + name + QLatin1String(kDiveFileExtension);
}

} // namespace

DiveLogsTab::DiveLogsTab(DiveLogsHost *host) : m_host(host)
{
    setObjectName(QStringLiteral("TabSheetView"));
    createControls();
    // The popup comes second because its Export and Print entries bind to the buttons made in
    // createControls.
    createPopup();
}

void DiveLogsTab::createControls()
{
    m_label = new QLabel(QStringLiteral("Select a dive to view, export or print...."), this);
    m_label->setGeometry(12, 8, 300, 18);

    m_listBox = new QListWidget(this);
    m_listBox->setObjectName(QStringLiteral("ListBoxView"));
    m_listBox->setGeometry(10, 30, 491, 300);
    m_listBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listBox->setFlow(QListView::TopToBottom);
    m_listBox->setWrapping(true);
    m_listBox->setResizeMode(QListView::Adjust);
    m_listBox->setUniformItemSizes(true);
    m_listBox->setGridSize(QSize((491 - 8) / 3, kItemHeight + 2));
    m_listBox->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter supplies the list's keyboard shortcuts.
    m_listBox->installEventFilter(this);
    connect(m_listBox, &QListWidget::itemSelectionChanged, this, &DiveLogsTab::updateButtonStates);
    connect(m_listBox, &QListWidget::itemDoubleClicked, this, &DiveLogsTab::ButtonViewClick);
    connect(m_listBox, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_popup->popup(m_listBox->viewport()->mapToGlobal(at)); });

    // All buttons share one row at y 338, 25 px high.
    const auto button = [this](const char *name, const char *caption, int x, int width) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, 338, width, 25);
        return b;
    };
    m_buttonDetails = button("ButtonDetails", "&Details", 10, 90);
    m_buttonRename = button("ButtonRename", "Rena&me dive", 108, 90);
    m_buttonPrint = button("ButtonPrint", "&Print log book", 206, 100);
    m_buttonExport = button("ButtonExport", "&Export data", 314, 90);
    m_buttonView = button("ButtonView", "&View", 411, 90);
    m_buttonPO2 = new QPushButton(QStringLiteral("PO2 calibrations"), this);
    m_buttonPO2->setObjectName(QStringLiteral("ButtonPO2"));
    m_buttonPO2->setGeometry(381, 4, 120, 22);
    // Shown by reloadList only when PO2Calibration finds calibration files.
    m_buttonPO2->hide();

    connect(m_buttonDetails, &QPushButton::clicked, this, &DiveLogsTab::ButtonDetailsClick);
    connect(m_buttonRename, &QPushButton::clicked, this, &DiveLogsTab::ButtonRenameClick);
    connect(m_buttonView, &QPushButton::clicked, this, &DiveLogsTab::ButtonViewClick);
    connect(m_buttonPO2, &QPushButton::clicked, this, &DiveLogsTab::ButtonPO2Click);
    // Export and print leave the work to the receiver and hand it only the selected names.
    connect(m_buttonExport, &QPushButton::clicked, this, [this] { Q_EMIT exportRequested(selectedNames()); });
    connect(m_buttonPrint, &QPushButton::clicked, this, [this] { Q_EMIT printRequested(selectedNames()); });
}

void DiveLogsTab::createPopup()
{
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupListBox"));
    m_menuView = m_popup->addAction(QStringLiteral("View dive"), this, &DiveLogsTab::ButtonViewClick);
    // These entries click the buttons, so they emit the same signals.
    m_menuExport = m_popup->addAction(QStringLiteral("Export data"), m_buttonExport, &QPushButton::click);
    m_menuPrint = m_popup->addAction(QStringLiteral("Print log"), m_buttonPrint, &QPushButton::click);
    m_popup->addSeparator();
    m_menuRename = m_popup->addAction(QStringLiteral("Rename dive"), this, &DiveLogsTab::ButtonRenameClick);
    m_menuDelete = m_popup->addAction(QStringLiteral("Delete dive"), this, &DiveLogsTab::postDelete);
    m_popup->addSeparator();
    m_menuRevOrder =
        m_popup->addAction(QStringLiteral("New dives first"), this, &DiveLogsTab::MenuPopRevOrderClick);
    m_menuRevOrder->setObjectName(QStringLiteral("MenuPopRevOrder"));
    m_menuRevOrder->setCheckable(true);
    m_menuDateOrder =
        m_popup->addAction(QStringLiteral("Sort by date"), this, &DiveLogsTab::MenuPopDateOrderClick);
    m_menuDateOrder->setObjectName(QStringLiteral("MenuPopDateOrder"));
    m_menuDateOrder->setCheckable(true);
    // Entry states are copied from the buttons each time the menu opens. Delete follows Rename's
    // state because both need a selected dive.
    connect(m_popup, &QMenu::aboutToShow, this, [this] {
        m_menuView->setEnabled(m_buttonView->isEnabled());
        m_menuExport->setEnabled(m_buttonExport->isEnabled());
        m_menuPrint->setEnabled(m_buttonPrint->isEnabled());
        m_menuRename->setEnabled(m_buttonRename->isEnabled());
        m_menuDelete->setEnabled(m_buttonRename->isEnabled());
        const DiveList::Options order = m_host->listOrder();
        m_menuRevOrder->setChecked(order.newDivesFirst);
        m_menuDateOrder->setChecked(order.sortByDate);
    });
}

// The notice and the PO2 button come first, then a full clear before the store is read. An empty
// store returns before survey registration.
void DiveLogsTab::reloadList()
{
    showLoadingNotice();
    m_buttonPO2->setVisible(PO2Calibration::NewestCalibrationFiles());
    clearList();
    const DiveList::Listing listing =
        DiveList::listStore(Folders::current().storeFolder, m_host->listOrder());
    if (listing.empty()) {
        showEmptyNotice();
        return;
    }
    MasterFileList = listing.MasterFileList;
    if (!m_host->oldDivesRegistered())
        registerOldDivesForSurvey();
    showList(listing);
    if (!listing.aliasError.isEmpty())
        showFileError(listing.aliasError);
}

void DiveLogsTab::showLoadingNotice()
{
    // A list of more than one line stays in view while the store is read again.
    if (m_listBox->count() >= 2)
        return;
    m_listBox->clear();
    m_listBox->addItems({QString(), QLatin1String(DiveList::kLoadingText)});
    // repaint paints at once, so the notice appears before the store is read.
    m_host->hostWindow()->repaint();
}

void DiveLogsTab::clearList()
{
    m_listBox->clear();
    MasterFileList.clear();
    FileNameAlias.ClearRecords();
    // Clearing resets the tag to 0, and with the list emptied the buttons are disabled.
    m_listTag = 0;
    updateButtonStates();
}

void DiveLogsTab::showEmptyNotice()
{
    // One column from here on, so the notice reads in one line.
    m_listBox->setWrapping(false);
    m_listBox->setGridSize(QSize());
    m_listBox->addItems({QString(), QLatin1String(DiveList::kEmptyNotice)});
    // With the tag at -1, selecting a notice line enables nothing.
    m_listTag = -1;
}

void DiveLogsTab::showList(const DiveList::Listing &listing)
{
    for (const TFileNameAlias &alias : listing.FileNameAlias)
        FileNameAlias.add(alias);
    m_listBox->addItems(listing.displayTexts);
    updateButtonStates();
}

void DiveLogsTab::registerOldDivesForSurvey()
{
    QString error;
    if (!PdeData::RegisterDives(MasterFileList, ssSurveyStart, &error)) {
        // Tried again the next time the list shows.
        showFileError(error);
        return;
    }
    // The host flag and the setting are both set, so registration runs once only.
    m_host->setOldDivesRegistered();
    Settings::openForWriting().writeBool(SettingsKeys::kOldDivesSearched, true);
}

void DiveLogsTab::showFileError(const QString &error)
{
    MessageBox::show(m_host->hostWindow(), QMessageBox::Critical, QStringLiteral("File error|") + error);
}

void DiveLogsTab::updateButtonStates()
{
    // A selection counts only while the list shows dives.
    const bool selected = m_listTag == 0 && !m_listBox->selectedItems().isEmpty();
    m_buttonView->setEnabled(selected);
    m_buttonPrint->setEnabled(selected);
    m_buttonExport->setEnabled(selected);
    m_buttonRename->setEnabled(selected);
}

// Indices come in list order, and lines past MasterFileList's end are skipped.
QList<int> DiveLogsTab::selectedLines() const
{
    QList<int> lines;
    if (m_listTag != 0)
        return lines;
    for (int i = 0; i < m_listBox->count(); ++i) {
        if (m_listBox->item(i)->isSelected() && i < MasterFileList.size())
            lines.append(i);
    }
    return lines;
}

QStringList DiveLogsTab::selectedNames() const
{
    QStringList names;
    for (int i : selectedLines())
        names.append(MasterFileList[i]);
    return names;
}

// A linear search by line index. Empty text means the dive has no alias.
QString DiveLogsTab::aliasAt(int index) const
{
    for (const auto &record : FileNameAlias) {
        if (record->Index == index)
            return record->Alias;
    }
    return QString();
}

// The caption is, for example, "Dive 12: Reef" with an alias, or "Dive 12" without one. A name
// with no number gives a box and no request.
std::optional<DiveViewRequest> DiveLogsTab::requestFor(int index)
{
    const QString &name = MasterFileList[index];
    const std::optional<int> number = DiveList::diveNumber(name);
    if (!number) {
        MessageBox::show(
            m_host->hostWindow(), QMessageBox::Critical,
            m_host->hostWindow()->windowTitle() +
                QStringLiteral("|'%1' is not a valid integer value").arg(DiveList::diveNumberText(name)));
        return std::nullopt;
    }
    DiveViewRequest request;
    request.Tag = *number;
    request.Caption = QStringLiteral("Dive ") + QString::number(*number);
    const QString alias = aliasAt(index);
    if (!alias.isEmpty())
        request.Caption += QStringLiteral(": ") + alias;
    request.MasterIndex = index;
    request.DiveFile = storePath(name);
    // load is true only if the dive file is still in the store.
    request.load = QFileInfo::exists(request.DiveFile);
    return request;
}

void DiveLogsTab::ButtonViewClick()
{
    QWidget *last = nullptr;
    for (int i : selectedLines()) {
        const std::optional<DiveViewRequest> request = requestFor(i);
        // A bad name ends the loop: windows already opened stay open, but none is brought to
        // front.
        if (!request)
            return;
        if (QWidget *window = m_diveWindows.view(*request, MasterFileList[i])) {
            m_diveWindows.setMasterIndex(window, i);
            last = window;
        }
    }
    DiveWindows::bringToFront(last);
}

// Steps from the viewer's line to its neighbour in the list's order. An open window for that dive
// is reused, otherwise one is opened. The next window takes the viewer's geometry, the selection
// moves, and the old viewer closes unless it is the same window.
void DiveLogsTab::NextBack(int Direction, QWidget *viewer)
{
    const int from = m_diveWindows.masterIndexOf(viewer);
    // A viewer that does not belong to this tab's windows gives -1 and nothing happens.
    if (!viewer || from < 0 || MasterFileList.isEmpty())
        return;
    const int j = DiveList::neighbourIndex(from, Direction, m_host->listOrder().newDivesFirst,
                                           int(MasterFileList.size()));
    const std::optional<DiveViewRequest> request = requestFor(j);
    if (!request)
        return;
    QWidget *next = m_diveWindows.findOpen(request->Tag, MasterFileList[j]);
    if (next) {
        next->showNormal();
        m_diveWindows.setMasterIndex(next, j); // the list may have been rebuilt since it opened
    } else {
        next = m_diveWindows.open(*request);
        if (!next)
            return;
    }
    next->setGeometry(viewer->geometry());
    next->show();
    if (from < m_listBox->count())
        m_listBox->item(from)->setSelected(false);
    if (j < m_listBox->count())
        m_listBox->item(j)->setSelected(true);
    DiveWindows::bringToFront(next);
    if (next != viewer)
        viewer->close();
}

// Selects exactly the named line, then views it. A name not in the list does nothing.
void DiveLogsTab::LaunchDiveGraph(const QString &name)
{
    const int index = int(MasterFileList.indexOf(name));
    if (index < 0)
        return;
    m_listBox->clearSelection();
    m_listBox->item(index)->setSelected(true);
    m_listBox->setCurrentRow(index, QItemSelectionModel::Select);
    ButtonViewClick();
}

// Queued, so the menu or key event that asked finishes before the list it came from is cleared and
// rebuilt.
void DiveLogsTab::postDelete()
{
    QMetaObject::invokeMethod(this, &DiveLogsTab::deleteSelectedDives, Qt::QueuedConnection);
}

void DiveLogsTab::deleteSelectedDives()
{
    const QList<int> lines = selectedLines();
    if (lines.isEmpty())
        return;
    Settings::openForWriting().writeInteger(SettingsKeys::kConversionFingerprint,
                                            SettingsKeys::kConversionFingerprintForceNewPass);
    QStringList paths;
    QString error;
    for (int i : lines) {
        PdeData::EraseDive(PdeData::diveKeyFromFileName(MasterFileList[i]), &error);
        m_host->markDetailsTable(false);
        // Paths are collected before any deletion, since reloadList replaces MasterFileList.
        paths.append(storePath(MasterFileList[i]));
    }
    // The dives go all the same: a PDE state left behind loses nothing.
    if (!error.isEmpty())
        showFileError(error);
    // One operation for all, into the trash, so the user can take them back.
    ShellFileOperation(FO_DELETE, paths, FOF_ALLOWUNDO | FOF_NOCONFIRMATION);
    reloadList();
}

// The toggle goes to the host and to settings, then the list is read again in the new order.
void DiveLogsTab::MenuPopRevOrderClick()
{
    DiveList::Options order = m_host->listOrder();
    order.newDivesFirst = !order.newDivesFirst;
    m_host->setListOrder(order);
    Settings::openForWriting().writeBool(SettingsKeys::kNewDivesFirst, order.newDivesFirst);
    reloadList();
}

void DiveLogsTab::MenuPopDateOrderClick()
{
    DiveList::Options order = m_host->listOrder();
    order.sortByDate = !order.sortByDate;
    m_host->setListOrder(order);
    Settings::openForWriting().writeBool(SettingsKeys::kSortByDate, order.sortByDate);
    reloadList();
}

// The dialog opens once for each selected dive. A dialog that gives no alias skips that dive. A
// failure with error text reports it and stops the rest, while a failure without text still
// counts. The list is reloaded if any alias was accepted.
void DiveLogsTab::ButtonRenameClick()
{
    const QList<int> lines = selectedLines();
    if (lines.isEmpty())
        return;
    TFRename *dialog = m_host->renameDialog();
    placeOnScreen(dialog, m_host->hostWindow()->frameGeometry().topLeft() + QPoint(25, 125));
    bool confirmed = false;
    for (int i : lines) {
        const std::optional<QString> alias = dialog->editAlias(MasterFileList[i], aliasAt(i));
        if (!alias)
            continue;
        QString error;
        if (!AliasScheme::SetAlias(SerialMap::filePath(), MasterFileList[i], *alias, &error) &&
            !error.isEmpty()) {
            showFileError(error);
            break;
        }
        confirmed = true;
    }
    if (confirmed)
        reloadList();
}

void DiveLogsTab::ButtonDetailsClick()
{
    // Nothing happens when no dives are known. An empty list box is refilled first.
    if (MasterFileList.isEmpty())
        return;
    if (m_listBox->count() == 0)
        reloadList();
    SummaryCache::Wait wait;
    // A few hundred dives build in well under a second: that is worth a short wait, not a box.
    wait.milliseconds = kBuildWaitMs;
    // The wait cursor is pushed while the cache is busy and restored when it stops.
    wait.busy = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    wait.stillBuilding = [this] {
        MessageBox::show(
            m_host->hostWindow(), QMessageBox::Information,
            QStringLiteral("Data base rebuilding|The data base is currently rebuilding.  Try again "
                           "in a few seconds."),
            QMessageBox::Ok, kRebuildingBoxOffset);
    };
    wait.context = m_host->hostWindow();
    wait.onNotSaved = [this](const QString &error) {
        showFileError(error);
    };
    QString error;
    switch (m_host->summaryCache()->ensureCurrent(wait, &error)) {
    // Building returns without details. Only Current opens the window.
    case SummaryCache::Outcome::Building:
        return;
    case SummaryCache::Outcome::Failed:
        showFileError(error);
        return;
    case SummaryCache::Outcome::Current:
        break;
    }
    m_host->detailsWindow()->showDetails();
}

void DiveLogsTab::ButtonPO2Click()
{
    TFPO2CalView *view = m_host->po2CalView();
    placeOnScreen(view, m_host->hostWindow()->frameGeometry().topLeft() + QPoint(25, 30));
    // The list is filled before the modal exec.
    view->PopulatePO2List();
    view->exec();
}

bool DiveLogsTab::eventFilter(QObject *watched, QEvent *event)
{
    // Shortcuts act on key release. Return or Enter with Ctrl still views, because it is tested
    // before Ctrl. The event is always passed on to the base filter afterwards.
    if (watched != m_listBox || event->type() != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = key->modifiers();
    if (key->key() == Qt::Key_Delete && (mods & Qt::ShiftModifier))
        postDelete();
    else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        ButtonViewClick();
    else if (mods & Qt::ControlModifier) {
        switch (key->key()) {
        case Qt::Key_D:
            ButtonDetailsClick();
            break;
        case Qt::Key_M:
            ButtonRenameClick();
            break;
        case Qt::Key_P:
            m_buttonPrint->click();
            break;
        case Qt::Key_E:
            m_buttonExport->click();
            break;
        case Qt::Key_V:
            ButtonViewClick();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
