#include <QApplication>
#include <gtest/gtest.h>

// The main of the widget tests: Qt's offscreen platform unless told otherwise, since test discovery at
// build time runs the binaries too, with no display.
int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
