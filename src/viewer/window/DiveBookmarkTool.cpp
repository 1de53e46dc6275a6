/*
 * Keeps the bookmarks of the dive its window shows and edits them in the shared bookmark store.
 * load copies the dive's bookmarks from the store into m_marks, which the delete menu lists.
 * insert and remove write to the store, then ask the window to reload its bookmarks and repaint.
 * While insertAt runs its modal dialog, m_inserting and m_newMarkSecs let the graph draw the time
 * the new mark would get.
 */
#include "DiveBookmarkTool.h"

#include "BookmarkEdit.h"
#include "Bookmarks.h"
#include "DiveView.h"
#include "GraphLayout.h"
#include "ScreenPlace.h"
#include "TFBookmark.h"
#include "TFDive.h"

#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

DiveBookmarkTool::DiveBookmarkTool(TFDive *window) : QObject(window), m_window(window) {}

void DiveBookmarkTool::load()
{
    m_marks = bookmarksOfDive(Bookmarks(), m_window->DiveFile);
}

int DiveBookmarkTool::newMarkSecondsAt(QPoint viewportPos) const
{
    const QScrollArea *sb = m_window->scrollBox();
    const QWidget *pb = m_window->paintBox();
    const DiveLoadResult *loaded = m_window->loadedDive();
    // The scroll range as the graph's full width: the scroll box's width when it does not scroll.
    const int range = m_window->zoom() > 0 ? pb->width() : sb->width();
    const int xrspare = loaded ? computeGraphLayout(m_window->graphInput(), pb->size()).xrspare : 0;
    // Without a loaded dive, the dive time and the spare right margin are passed as 0. A range
    // under 2 pixels falls back to the scroll box's width.
    return BookmarkEdit::newMarkSeconds(loaded ? loaded->dive.Info.DiveTime : 0, viewportPos.x(),
                                        sb->horizontalScrollBar()->value(), range < 2 ? sb->width() : range,
                                        xrspare);
}

void DiveBookmarkTool::insertAt(QPoint viewportPos)
{
    const DiveLoadResult *loaded = m_window->loadedDive();
    if (!loaded)
        return;
    QWidget *pb = m_window->paintBox();
    TFBookmark dialog(m_window);
    // The dialog is centred horizontally over the window, 28 pixels below its top.
    placeOnScreen(&dialog,
                  QPoint(m_window->x() + (m_window->width() - dialog.width()) / 2, m_window->y() + 28));
    dialog.PaintBox = pb;
    // The max keeps the small step at 1 or more even when segsPerMin returns more than 60.
    dialog.SmallInc = std::max(1, 60 / segsPerMin(loaded->X1SamplePeriodx4));
    connect(&dialog, &TFBookmark::timeChanged, this, [this, pb](int seconds) {
        m_newMarkSecs = seconds;
        pb->update();
    });
    // Set before setSeconds, so that any repaint it triggers already draws the new mark.
    m_inserting = true;
    dialog.setSeconds(newMarkSecondsAt(viewportPos));
    if (dialog.exec() == QDialog::Accepted)
        insert(dialog.NewMarkSecs, dialog.Location, dialog.text());
    // Cleared whether or not the dialog was accepted, and the repaint then removes the marker.
    m_newMarkSecs = 0;
    m_inserting = false;
    pb->update();
}

bool DiveBookmarkTool::insert(int seconds, int location, const QString &text)
{
    // Text that is blank or only whitespace is refused before the store is touched.
    if (text.trimmed().isEmpty())
        return false;
    QString error;
    if (!AddBookmark(seconds, location, m_window->DiveFile, text, &error)) {
        m_window->showError(QStringLiteral("Bookmarks"), error);
        return false;
    }
    m_window->DrawLayerDetails[glBookmark].Selected = true; // for this window only
    m_window->LoadBookMarks();
    m_window->paintBox()->update();
    return true;
}

void DiveBookmarkTool::remove(int index)
{
    std::vector<int> times;
    // An index past the end leaves times empty: nothing is removed, but the store is still saved
    // and reloaded.
    if (index < 0) {
        for (const GraphBookmark &mark : m_marks)
            times.push_back(mark.DiveTime);
    } else if (index < int(m_marks.size())) {
        times.push_back(m_marks[std::size_t(index)].DiveTime);
    }
    // Every store entry this dive shows at that time goes, as the window matched them.
    for (const TBookMark &entry : Bookmarks()) {
        // A store entry matches when its file name is non-empty and contained in this dive's file
        // path, and its time is one of those collected.
        if (!entry.FileName.isEmpty() && m_window->DiveFile.contains(entry.FileName) &&
            std::find(times.begin(), times.end(), entry.DiveTime) != times.end())
            RemoveBookmark(entry);
    }
    QString error;
    // A failed save is reported, but the store and the window are reloaded anyway.
    if (!SaveBookmarks(&error))
        m_window->showError(QStringLiteral("Bookmarks"), error);
    ReloadBookmarks();
    m_window->LoadBookMarks();
    m_window->paintBox()->update();
}

void DiveBookmarkTool::addDeleteMenu(QMenu *popup)
{
    m_deleteMenu = popup->addMenu(QStringLiteral("Delete bookmarks"));
    // "Delete all" and the separator after it are the menu's first two actions, and fillDeleteMenu
    // relies on that order.
    m_deleteMenu->addAction(QStringLiteral("Delete all"), this, [this] { remove(-1); });
    m_deleteMenu->addSeparator();
    connect(m_deleteMenu, &QMenu::aboutToShow, this, &DiveBookmarkTool::fillDeleteMenu);
}

void DiveBookmarkTool::prepareDeleteMenu()
{
    m_deleteMenu->menuAction()->setEnabled(!m_marks.empty());
    fillDeleteMenu();
}

void DiveBookmarkTool::fillDeleteMenu()
{
    const QList<QAction *> actions = m_deleteMenu->actions();
    // Every action from index 2 on is an earlier per-bookmark item. It is removed and deleted, so
    // the list is rebuilt from m_marks each time the menu opens.
    for (qsizetype i = 2; i < actions.size(); ++i) {
        m_deleteMenu->removeAction(actions[i]);
        delete actions[i];
    }
    const bool several = m_marks.size() >= 2;
    // With fewer than two bookmarks only "Delete all" shows; the separator and the list appear
    // from two bookmarks on.
    actions[1]->setVisible(several);
    if (!several)
        return;
    for (int i = 0; i < int(m_marks.size()); ++i) {
        const GraphBookmark &mark = m_marks[std::size_t(i)];
        // Each item removes by its index into m_marks as it stood when the menu was filled.
        m_deleteMenu->addAction(BookmarkEdit::deleteCaption(mark.DiveTime, mark.Comment), this,
                                [this, i] { remove(i); });
    }
}
