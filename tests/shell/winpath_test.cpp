#include "shell/winpath.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <ostream>

namespace shell {
namespace {

// The folders live in the temporary tree main() points HOME and the XDG variables at:
// home/ (HOME), config/ (XDG_CONFIG_HOME), data/ (XDG_DATA_HOME), etc-xdg/ (XDG_CONFIG_DIRS),
// usr-share/ (XDG_DATA_DIRS).
class SpecialFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root_.isEmpty());
        // Every per-user folder starts missing; the system ones exist.
        for (const char* user : {"home", "config", "data"}) {
            ASSERT_TRUE(QDir(At(user)).removeRecursively());
        }
        ASSERT_TRUE(QDir().mkpath(At("home")));
        ASSERT_TRUE(QDir().mkpath(At("usr-share/applications")));
        ASSERT_TRUE(QDir().mkpath(At("etc-xdg/autostart")));
    }

    QString At(const QString& relative) const { return root_ + u'/' + relative; }

    const QString root_ = qEnvironmentVariable("TSUBU_TEST_ROOT");
};

struct FolderCase {
    const char* name;
    const char* folder;  // under the temporary tree
};

// Prints a case as the name asked for (quoted: some end in a space) and the folder it gives.
void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << '"' << c.name << "\" gives " << c.folder;
}

class SpecialFolderTableTest : public SpecialFolderTest,
                               public ::testing::WithParamInterface<FolderCase> {};

TEST_P(SpecialFolderTableTest, NameGivesItsFolder) {
    const QString path = GetSpecialFolder(QString::fromUtf8(GetParam().name));
    EXPECT_EQ(path, At(GetParam().folder));
    EXPECT_TRUE(QFileInfo(path).isDir()) << "missing " << path.toStdString();
    EXPECT_FALSE(path.endsWith(u'/'));
}

INSTANTIATE_TEST_SUITE_P(
    Names, SpecialFolderTableTest,
    ::testing::Values(FolderCase{"ﾃﾞｽｸﾄｯﾌﾟ", "home/Desktop"},
                      FolderCase{"マイドキュメント", "home/Documents"},
                      FolderCase{"プログラムメニュー", "data/applications"},
                      FolderCase{"スタートメニュー", "data/applications"},
                      FolderCase{"スタートアップ", "config/autostart"},
                      FolderCase{"フォント", "data/fonts"}, FolderCase{"APPDATA", "data"},
                      FolderCase{"プログラムメニュー(共通)", "usr-share/applications"},
                      FolderCase{"スタートメニュー(共通)", "usr-share/applications"},
                      FolderCase{"スタートアップ(共通)", "etc-xdg/autostart"},
                      // No counterpart on Linux: the desktop.
                      FolderCase{"お気に入り", "home/Desktop"},
                      FolderCase{"テンプレート", "home/Desktop"},
                      FolderCase{"デスクトップ(共通)", "home/Desktop"},
                      FolderCase{"お気に入り(共通)", "home/Desktop"},
                      FolderCase{"ウィンドウズフォルダ", "home/Desktop"},
                      FolderCase{"システムフォルダ", "home/Desktop"},
                      FolderCase{"Program Files", "home/Desktop"}));

// Names are compared exactly: another case, width or spelling is an unknown name.
INSTANTIATE_TEST_SUITE_P(
    Variants, SpecialFolderTableTest,
    ::testing::Values(FolderCase{"ﾏｲﾄﾞｷｭﾒﾝﾄ", "home/Desktop"},       // half-width
                      FolderCase{"ＡＰＰＤＡＴＡ", "home/Desktop"},  // full-width
                      FolderCase{"appdata", "home/Desktop"}, FolderCase{"AppData", "home/Desktop"},
                      FolderCase{"フォント ", "home/Desktop"},
                      FolderCase{"フォント（共通）", "home/Desktop"},
                      FolderCase{"スタートアップ（共通）", "home/Desktop"},  // full-width brackets
                      FolderCase{"", "home/Desktop"}));

TEST_F(SpecialFolderTest, DesktopIsCreatedWhenMissing) {
    ASSERT_FALSE(QFileInfo::exists(At("home/Desktop")));
    EXPECT_EQ(GetDesktopPath(), At("home/Desktop"));
    EXPECT_TRUE(QFileInfo(At("home/Desktop")).isDir());
    EXPECT_EQ(GetDesktopPath(), At("home/Desktop"));  // and found again once it exists
}

TEST_F(SpecialFolderTest, DesktopNamedInUserDirsIsCreatedWithItsParents) {
    ASSERT_TRUE(QDir().mkpath(At("config")));
    QFile dirs(At("config/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DESKTOP_DIR=\"$HOME/作業/机/\"\n");
    dirs.close();
    EXPECT_EQ(GetDesktopPath(), At("home/作業/机"));
    EXPECT_TRUE(QFileInfo(At("home/作業/机")).isDir());
}

TEST_F(SpecialFolderTest, MissingSystemFolderGivesTheDesktopAndIsNotCreated) {
    ASSERT_TRUE(QDir(At("usr-share/applications")).removeRecursively());
    ASSERT_TRUE(QDir(At("etc-xdg/autostart")).removeRecursively());
    EXPECT_EQ(GetSpecialFolder("プログラムメニュー(共通)"), At("home/Desktop"));
    EXPECT_EQ(GetSpecialFolder("スタートアップ(共通)"), At("home/Desktop"));
    EXPECT_FALSE(QFileInfo::exists(At("usr-share/applications")));
    EXPECT_FALSE(QFileInfo::exists(At("etc-xdg/autostart")));
}

}  // namespace
}  // namespace shell
