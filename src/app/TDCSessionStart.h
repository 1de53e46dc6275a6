#pragma once

#include <memory>

class QWidget;
class TTDCLogThread;

// "Start transfer" with the TDC-3 choice: shows "TDC-3 Logs" at the main window's left + 50,
// top + 100 and prepares the session: a registration when units were added, else a retrieval with the
// stored token. Nothing when the dialog was cancelled or no token is stored. The caller connects the
// thread's signals and starts it.
std::unique_ptr<TTDCLogThread> PrepareTDCSession(QWidget *mainWindow);
