#include "shell/winpath.h"

#include <QDir>
#include <QStandardPaths>
#include <array>

namespace shell {

namespace {

// Where each named folder lives on a Linux desktop:
//   ﾃﾞｽｸﾄｯﾌﾟ: the desktop (XDG_DESKTOP_DIR, ~/Desktop)
//   プログラムメニュー, スタートメニュー: the user's menu entries ($XDG_DATA_HOME/applications);
//     Linux menus have no separate start menu
//   マイドキュメント: documents (XDG_DOCUMENTS_DIR, ~/Documents)
//   スタートアップ: the user's autostart entries ($XDG_CONFIG_HOME/autostart)
//   フォント: the user's fonts ($XDG_DATA_HOME/fonts)
//   APPDATA: the user's data root ($XDG_DATA_HOME, ~/.local/share)
//   プログラムメニュー(共通), スタートメニュー(共通): the first existing system menu folder
//     ($XDG_DATA_DIRS/applications)
//   スタートアップ(共通): the first existing system autostart folder ($XDG_CONFIG_DIRS/autostart)
//   お気に入り, お気に入り(共通), テンプレート, デスクトップ(共通), ウィンドウズフォルダ,
//   システムフォルダ, Program Files and any other name: the desktop, as no standard location
//     answers them on Linux
//
// Per-user folders are created when missing, as the desktop's must be. System folders are never
// created: when none exists the desktop answers instead.
enum class Folder {
    Desktop,
    UserApplications,
    Documents,
    UserAutostart,
    UserFonts,
    UserData,
    SystemApplications,
    SystemAutostart,
};

struct Named {
    const char* name;  // UTF-8
    Folder folder;
};

constexpr std::array<Named, 17> kFolders{{
    {"ﾃﾞｽｸﾄｯﾌﾟ", Folder::Desktop},
    {"プログラムメニュー", Folder::UserApplications},
    {"マイドキュメント", Folder::Documents},
    {"お気に入り", Folder::Desktop},
    {"スタートアップ", Folder::UserAutostart},
    {"スタートメニュー", Folder::UserApplications},
    {"フォント", Folder::UserFonts},
    {"テンプレート", Folder::Desktop},
    {"スタートメニュー(共通)", Folder::SystemApplications},
    {"プログラムメニュー(共通)", Folder::SystemApplications},
    {"スタートアップ(共通)", Folder::SystemAutostart},
    {"デスクトップ(共通)", Folder::Desktop},
    {"APPDATA", Folder::UserData},
    {"お気に入り(共通)", Folder::Desktop},
    {"ウィンドウズフォルダ", Folder::Desktop},
    {"システムフォルダ", Folder::Desktop},
    {"Program Files", Folder::Desktop},
}};

Folder FolderNamed(const QString& name) {
    for (const Named& entry : kFolders) {
        if (name == QString::fromUtf8(entry.name)) return entry.folder;
    }
    return Folder::Desktop;
}

// The folder's path without a trailing separator, created when missing. Empty when unknown.
QString MadeUserFolder(const QString& path) {
    if (path.isEmpty()) return QString();
    const QString clean = QDir::cleanPath(path);
    QDir().mkpath(clean);  // a folder that cannot be made is still the answer
    return clean;
}

QString Writable(QStandardPaths::StandardLocation location, const QString& sub = QString()) {
    const QString base = QStandardPaths::writableLocation(location);
    if (base.isEmpty()) return QString();
    return sub.isEmpty() ? base : base + u'/' + sub;
}

// The first existing system folder of a location (the per-user one is left out), or the
// desktop.
QString ExistingSystemFolder(QStandardPaths::StandardLocation location, const QString& sub) {
    const QString user = QDir::cleanPath(QStandardPaths::writableLocation(location));
    for (const QString& base : QStandardPaths::standardLocations(location)) {
        if (QDir::cleanPath(base) == user) continue;
        const QString path = QDir::cleanPath(sub.isEmpty() ? base : base + u'/' + sub);
        if (QDir(path).exists()) return path;
    }
    return GetDesktopPath();
}

}  // namespace

QString GetSpecialFolder(const QString& name) {
    switch (FolderNamed(name)) {
        case Folder::Desktop:
            return MadeUserFolder(Writable(QStandardPaths::DesktopLocation));
        case Folder::UserApplications:
            return MadeUserFolder(Writable(QStandardPaths::ApplicationsLocation));
        case Folder::Documents:
            return MadeUserFolder(Writable(QStandardPaths::DocumentsLocation));
        case Folder::UserAutostart:
            return MadeUserFolder(
                Writable(QStandardPaths::GenericConfigLocation, QStringLiteral("autostart")));
        case Folder::UserFonts:
            return MadeUserFolder(Writable(QStandardPaths::FontsLocation));
        case Folder::UserData:
            return MadeUserFolder(Writable(QStandardPaths::GenericDataLocation));
        case Folder::SystemApplications:
            return ExistingSystemFolder(QStandardPaths::ApplicationsLocation, QString());
        case Folder::SystemAutostart:
            return ExistingSystemFolder(QStandardPaths::GenericConfigLocation,
                                        QStringLiteral("autostart"));
    }
    return QString();
}

QString GetDesktopPath() {
    return GetSpecialFolder(QStringLiteral("ﾃﾞｽｸﾄｯﾌﾟ"));
}

}  // namespace shell
