#include <QGuiApplication>

#include <gtest/gtest.h>

// Fonts need an application object; the offscreen platform needs no screen.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
