#include <gtest/gtest.h>

#include <QApplication>

// Widget tests need an application object for the whole run.
int main(int argc, char** argv) {
    // Also when the build lists the tests, outside CTest's environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
