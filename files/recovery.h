#pragma once

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class QLockFile;

// Recovery copies: what keeps an unsaved drawing when the editor ends without a close (killed,
// crashed, or ended with the session).
//
// While its drawing has unsaved changes, each running editor keeps one copy of it in the user's
// state folder (RecoveryFolder), as files that share a stem "copy-<16 hexadecimal digits>":
//   <stem>.recovery          the copy, replaced whole at every write;
//   <stem>.recovery.lock     a QLockFile, held by the editor that keeps the copy as long as it
//   runs; <stem>.recovery.XXXXXX   (six letters or digits) a write that never finished.
// Nothing else in the folder is touched, whatever its name, and none of these unless it is a
// regular file: a FIFO, a link or a folder of such a name is left alone with its whole stem.
// Copies and locks are the user's alone (0600), and only a folder the user owns and no one else
// may write to (the state folder and the one in it, their targets when they are links) holds
// them at all: there a copy would be another user's to forge or to turn into a link.
//
// The copy is one file, so that the picture and its document name can never disagree:
//   "tsubu recovery 1\n"              what it is, and the version of this layout
//   "folder <n>\n" <n bytes> "\n"     TgtPath as its bytes (NativePath), normalised (n = 0
//                                    without one)
//   "file <n>\n" <n bytes> "\n"       TgtFile as its bytes (n = 0 without a document)
//   "icon <n>\n" <n bytes>            the canvas as Save writes it (EncodeIcon), up to the end
// n is decimal, at most 9 digits. Anything else (another first line, a wrong length, bytes after
// the icon, an icon that is not 32x32) makes the copy unreadable.
//
// A copy is stale when no running editor holds its lock: its editor is gone. The next editor that
// starts claims the stale copies (takes their locks, so no other editor offers them meanwhile)
// and offers them back.
namespace files {

// $XDG_STATE_HOME/tsubu, or ~/.local/state/tsubu when that is not set (or not absolute).
QString RecoveryFolder();

// What a copy holds.
struct RecoveredDrawing {
    QString TgtPath;
    QString TgtFile;
    // 32x32 Format_ARGB32; the key colour's pixels have alpha 0, every other pixel alpha 255.
    QImage canvas;
};

// The bytes of a copy of canvas (32x32), whose key-colour pixels are transparent as in a saved
// icon. The folder is kept without "." or ".." parts. Empty for a canvas that is not 32x32.
QByteArray EncodeRecovery(const QImage& canvas, QRgb keyRgb, const QString& TgtPath,
                          const QString& TgtFile);
// The drawing in a copy's bytes; std::nullopt and a short English reason for anything else. The
// names must be names: the folder absolute and normalised (no ".", ".." or empty parts), the
// file a single name without a control character, each within the system's limits (or both
// empty).
std::optional<RecoveredDrawing> DecodeRecovery(const QByteArray& bytes, QString* error = nullptr);

// One copy: its file and, once taken, its lock. Moved, never copied.
class RecoveryCopy {
  public:
    // A copy of this editor's own in folder, under a stem no other copy has. Nothing is
    // touched until the first Write.
    static RecoveryCopy New(const QString& folder);

    RecoveryCopy(RecoveryCopy&&) noexcept;
    RecoveryCopy& operator=(RecoveryCopy&&) noexcept;
    // Lets go of the lock and leaves the copy: the next start offers it.
    ~RecoveryCopy();

    QString FilePath() const;
    QString LockPath() const;
    bool Locked() const;

    // Replaces the copy by this drawing, completely or not at all: the folder is made (private
    // to the user) and the lock taken at the first write. A folder that is not private to the
    // user is refused. Every write is checked, so a full disk
    // is a failure, never a short copy; on failure the last complete copy stays and, when asked,
    // the reason goes to *error.
    bool Write(const QImage& canvas, QRgb keyRgb, const QString& TgtPath, const QString& TgtFile,
               QString* error = nullptr);
    std::optional<RecoveredDrawing> Read(QString* error = nullptr) const;
    // Deletes the copy (and any unfinished write of it), then lets go of the lock.
    void Discard();
    // Lets go of the lock and leaves the copy, as the destructor does.
    void Release();

  private:
    friend std::vector<RecoveryCopy> ClaimStaleCopies(const QString& folder, QString* error);
    RecoveryCopy(QString folder, QString stem);
    bool Lock();
    bool KeepLockPrivate();
    void RemoveUnfinishedWrites();

    QString folder_;
    QString stem_;
    std::unique_ptr<QLockFile> lock_;
    // The names of unfinished writes, once the folder was listed for them.
    std::optional<QStringList> unfinished_;
};

// The stale copies in folder, newest first, each with its lock now held by the caller. Copies of
// running editors are left alone. Leftovers of editors that are gone without a copy (a lock, an
// unfinished write) are removed. A missing folder has none; a folder that is not private to the
// user has none either, and the reason goes to *error.
std::vector<RecoveryCopy> ClaimStaleCopies(const QString& folder, QString* error = nullptr);

}  // namespace files
