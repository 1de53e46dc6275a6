#pragma once

#include <QByteArray>
#include <QMap>

// What an X1 simulator serves: the identity pseudo-page and the flash pages (528 bytes each). Pages
// never written read as erased flash (0xFF).
struct X1FlashImage
{
    static constexpr int kPageSize = 528;

    QByteArray identity = QByteArray(kPageSize, '\0');
    QMap<int, QByteArray> pages;

    QByteArray page(int number) const { return pages.value(number, QByteArray(kPageSize, char(0xFF))); }
    // A mutable page, created erased when missing.
    QByteArray &pageRef(int number)
    {
        auto it = pages.find(number);
        if (it == pages.end())
            it = pages.insert(number, QByteArray(kPageSize, char(0xFF)));
        return *it;
    }
};
