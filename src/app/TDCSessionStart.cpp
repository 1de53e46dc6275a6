/*
 * Shows the TDC-3 dialog and builds an unstarted session thread from its answers. It returns
 * nothing on cancel, or when TDC3divelogacess returns an empty token; in that case it also fills
 * sns.
 */
#include "TDCSessionStart.h"

#include "ScreenPlace.h"
#include "TDCQueries.h"
#include "TDCTokenStore.h"
#include "TFTDCLogs.h"
#include "TTDCLogThread.h"

std::unique_ptr<TTDCLogThread> PrepareTDCSession(QWidget *mainWindow)
{
    TFTDCLogs dialog(mainWindow);
    if (mainWindow)
        placeOnScreen(&dialog, mainWindow->frameGeometry().topLeft() + QPoint(50, 100));
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    auto thread = std::make_unique<TTDCLogThread>();
    if (dialog.NewTokenNeeded) {
        thread->setRegistration(TDCQueries::registration(dialog.units, dialog.usernames), dialog.units);
        return thread;
    }
    QStringList sns;
    const QString token = TDC3divelogacess(false, QString(), sns);
    if (token.isEmpty())
        return nullptr;
    thread->setRetrieval(token, sns);
    return thread;
}
