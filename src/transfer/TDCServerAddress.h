#pragma once

#include <QUrl>

// The address the TDC-3 log requests go to: the cloud log server's base address (a setting) with the
// path /isapi/divelogdb.nrlm. A redirect replaces it for the rest of the program run.
namespace TDCServerAddress {

QUrl current();
// The target of a redirect, without its query or fragment (the query is sent again every time).
void replace(const QUrl &target);
// A base address for this run (nrdlm-cli --server), given before any session starts.
void setBase(const QUrl &base);

} // namespace TDCServerAddress
