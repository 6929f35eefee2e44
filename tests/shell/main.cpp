// The shell tests run with a QApplication and with every per-user and system folder pointed into
// a temporary tree, so that looking up special folders never creates anything in the real home.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    QTemporaryDir root;
    if (!root.isValid()) return 2;
    const QString base = root.path();
    qputenv("HOME", QFile::encodeName(base + "/home"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + "/config"));
    // With a trailing separator, which the lookups must not pass on.
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + "/data/"));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(base + "/etc-xdg"));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(base + "/usr-share"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base + "/runtime"));
    QDir().mkpath(base + "/runtime");
    QFile::setPermissions(base + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("TSUBU_TEST_ROOT", QFile::encodeName(base));

    // Also when the test list is gathered at build time, outside CTest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
