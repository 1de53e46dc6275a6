#pragma once

#include <QString>
#include <QStringList>

// The cloud access token and the registered TDC-3 serials, kept in the settings (Logtoken,
// TDC-3_sn_1, TDC-3_sn_2, ...). Erase removes them; a non-empty token with at least one serial is
// stored (replacing the serials from the first on). Returns the stored token, with sns refilled from
// the settings, or an empty text when none is stored. The token is a secret: never log or print it.
QString TDC3divelogacess(bool Erase, const QString &token, QStringList &sns);

// The serials the dialog lists: TDC-3_sn_1 to TDC-3_sn_10 that exist, in that order.
QStringList TDCListedSerials();
