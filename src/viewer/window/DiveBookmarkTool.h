#pragma once

#include "GraphInput.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <vector>

class QMenu;
class TFDive;

// The bookmarks of the dive a window shows: inserted through the bookmark dialog, deleted from the
// pop-up menu, kept in the bookmark store.
class DiveBookmarkTool : public QObject
{
public:
    explicit DiveBookmarkTool(TFDive *window);

    const std::vector<GraphBookmark> &marks() const { return m_marks; }
    // While the bookmark dialog is open the graph marks the time it would get.
    bool inserting() const { return m_inserting; }
    int newMarkSeconds() const { return m_newMarkSecs; }

    // Re-reads the dive's bookmarks from the store.
    void load();
    // The time a bookmark inserted at a point of the scroll box's viewport would get.
    int newMarkSecondsAt(QPoint viewportPos) const;
    // Opens the bookmark dialog for a bookmark at a point of the scroll box's viewport.
    void insertAt(QPoint viewportPos);
    bool insert(int seconds, int location, const QString &text);
    // index -1 deletes every bookmark of the dive.
    void remove(int index);

    // "Delete bookmarks", a sub-menu of the window's pop-up menu.
    void addDeleteMenu(QMenu *popup);
    QMenu *deleteMenu() const { return m_deleteMenu; }
    // Enables the sub-menu and lists one item per bookmark when there are several.
    void prepareDeleteMenu();
    void fillDeleteMenu();

private:
    TFDive *m_window;
    std::vector<GraphBookmark> m_marks;
    bool m_inserting = false;
    int m_newMarkSecs = 0;
    QMenu *m_deleteMenu = nullptr;
};
