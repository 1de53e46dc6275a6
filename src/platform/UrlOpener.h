#pragma once

#include <QUrl>

#include <functional>

// Hands an address or a file to the desktop. The windowed program installs the desktop services of
// its toolkit; without one the freedesktop opener is started with the address as its only argument.
namespace UrlOpener {

using Handler = std::function<bool(const QUrl &)>;

void setHandler(Handler handler);
bool open(const QUrl &url);

} // namespace UrlOpener
