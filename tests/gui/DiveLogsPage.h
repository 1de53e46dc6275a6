#pragma once

#include "PageControl.h"
#include "TFDLManager.h"

#include <QTest>

// Shows the main window on its dive list, as a user who clicked the "Dive logs" tab sees it.
inline void openDiveLogs(TFDLManager &window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.pageControl()->setCurrentIndex(TFDLManager::tabView);
}
