#include "settings/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <optional>

namespace settings {
namespace {

// The classic profile functions return a value through a 256-character buffer and take the names
// through 128-character buffers; files written by them (and read by them) rely on these limits.
constexpr int kValueChars = 255;
constexpr int kNameChars = 128;

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r';
}

// Only spaces and tabs count as blanks, as in the classic layout; an ideographic space in a
// Japanese value is part of the value.
QString TrimBlanks(QStringView s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && IsBlank(s[begin])) ++begin;
    while (end > begin && IsBlank(s[end - 1])) --end;
    return s.sliced(begin, end - begin).toString();
}

// The first `count` characters of `s`; a character outside the BMP counts once and is never split.
QString LeftChars(const QString& s, int count) {
    qsizetype i = 0;
    for (int n = 0; n < count && i < s.size(); ++n) {
        const bool pair = s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate();
        i += pair ? 2 : 1;
    }
    return s.left(i);
}

enum class Kind { Other, Section, Key };

struct Entry {
    Kind kind = Kind::Other;
    QString name;
    QString value;
};

Entry Interpret(const QByteArray& raw) {
    QString text = TrimBlanks(QString::fromUtf8(raw));
    if (text.startsWith(QChar(0xFEFF))) text = TrimBlanks(QStringView(text).sliced(1));
    if (text.isEmpty() || text.startsWith(u';')) return {};
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        const qsizetype end = close < 0 ? text.size() : close;
        return {Kind::Section, TrimBlanks(QStringView(text).sliced(1, end - 1)), {}};
    }
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0) return {};
    return {Kind::Key, TrimBlanks(QStringView(text).first(equals)),
            TrimBlanks(QStringView(text).sliced(equals + 1))};
}

// The file as lines without their line breaks; lines are kept as bytes so that a line we do not
// change is written back exactly, even when it is not valid UTF-8.
struct IniText {
    QList<QByteArray> lines;
    QList<Entry> entries;
    QByteArray lineBreak = "\n";
};

IniText Parse(const QByteArray& content) {
    IniText text;
    const qsizetype firstBreak = content.indexOf('\n');
    if (firstBreak > 0 && content[firstBreak - 1] == '\r') text.lineBreak = "\r\n";
    text.lines = content.split('\n');
    if (text.lines.last().isEmpty()) text.lines.removeLast();
    for (QByteArray& line : text.lines) {
        if (line.endsWith('\r')) line.chop(1);
        text.entries.append(Interpret(line));
    }
    return text;
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a section stands in the file: its header line, its first matching key line and its last
// key line (-1 when missing). Only the first section of that name counts.
struct SectionPlace {
    qsizetype header = -1;
    qsizetype key = -1;
    qsizetype lastKey = -1;
};

SectionPlace Find(const IniText& text, const QString& section, const QString& key) {
    SectionPlace place;
    const qsizetype count = text.entries.size();
    for (qsizetype i = 0; i < count && place.header < 0; ++i) {
        const Entry& e = text.entries[i];
        if (e.kind == Kind::Section && SameName(e.name, section)) place.header = i;
    }
    if (place.header < 0) return place;
    for (qsizetype i = place.header + 1; i < count; ++i) {
        const Entry& e = text.entries[i];
        if (e.kind == Kind::Section) break;
        if (e.kind != Kind::Key) continue;
        place.lastKey = i;
        if (place.key < 0 && SameName(e.name, key)) place.key = i;
    }
    return place;
}

bool HasLineBreak(const QString& s) {
    return s.contains(u'\n') || s.contains(u'\r');
}

// Names and values that would read back as something else in this layout.
bool Storable(const QString& section, const QString& key, const QString& value) {
    if (section.isEmpty() || key.isEmpty()) return false;
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
    if (section.contains(u']') || key.contains(u'=')) return false;
    return !key.startsWith(u';') && !key.startsWith(u'[');
}

enum class FileState { Missing, Read, Refused };

// Reads the whole settings file. A FIFO or device is opened without waiting and then refused,
// like a folder, a file over the cap or one that cannot be read.
FileState ReadIniFile(const QString& file, QByteArray* content) {
    content->clear();
    if (file.isEmpty()) return FileState::Missing;
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? FileState::Missing : FileState::Refused;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kIniMaxBytes) {
        ::close(fd);
        return FileState::Refused;
    }
    QFile in;
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return FileState::Refused;
    }
    // The size was checked above, but a file may grow (or report no size, as under /proc).
    *content = in.read(kIniMaxBytes + 1);
    if (in.error() != QFileDevice::NoError || content->size() > kIniMaxBytes) {
        content->clear();
        return FileState::Refused;
    }
    return FileState::Read;
}

// Replaces the file by one holding `content`. Unbuffered, so a full disk shows at write():
// Qt 6.4's commit() renames the temporary file over the old one even when its own final flush
// failed.
bool WriteIniFile(const QString& file, const QByteArray& content) {
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    qsizetype done = 0;
    while (done < content.size()) {
        // A short write (the disk filled part-way) is tried again and then fails.
        const qint64 n = out.write(content.constData() + done, content.size() - done);
        if (n <= 0) break;
        done += qsizetype(n);
    }
    if (done < content.size() || !out.flush() || out.error() != QFileDevice::NoError) {
        out.cancelWriting();  // the temporary file is removed, the old file stays
        return false;
    }
    return out.commit();
}

QString& StoredIniPath() {
    static QString path;
    return path;
}

}  // namespace

QString IniValue(const QByteArray& content, const QString& section, const QString& key) {
    const IniText text = Parse(content);
    const SectionPlace place = Find(text, TrimBlanks(section), TrimBlanks(key));
    if (place.key < 0) return {};
    return LeftChars(text.entries[place.key].value, kValueChars);
}

std::optional<QByteArray> IniWithValue(const QByteArray& content, const QString& section,
                                       const QString& key, const QString& value) {
    const QString sectionName = TrimBlanks(LeftChars(section, kNameChars));
    const QString keyName = TrimBlanks(LeftChars(key, kNameChars));
    const QString trimmedValue = TrimBlanks(value);
    if (!Storable(sectionName, keyName, trimmedValue)) return std::nullopt;

    IniText text = Parse(content);
    const SectionPlace place = Find(text, sectionName, keyName);
    if (place.key >= 0) {
        // Keep the key as the file spells it.
        text.lines[place.key] = (text.entries[place.key].name + u'=' + trimmedValue).toUtf8();
    } else {
        const QByteArray line = (keyName + u'=' + trimmedValue).toUtf8();
        if (place.header >= 0) {
            text.lines.insert((place.lastKey >= 0 ? place.lastKey : place.header) + 1, line);
        } else {
            if (!text.lines.isEmpty() && !text.lines.last().trimmed().isEmpty()) {
                text.lines.append(QByteArray());
            }
            text.lines.append((u'[' + sectionName + u']').toUtf8());
            text.lines.append(line);
        }
    }
    QByteArray out;
    for (const QByteArray& line : text.lines) {
        out += line;
        out += text.lineBreak;
    }
    return out;
}

QString IniRead(const QString& section, const QString& key, const QString& file) {
    QByteArray content;
    if (ReadIniFile(file, &content) != FileState::Read) return {};
    return IniValue(content, section, key);
}

bool IniWrite(const QString& section, const QString& key, const QString& value,
              const QString& file) {
    QByteArray content;
    // A file we cannot or will not read is left alone rather than replaced by one holding a
    // single key.
    if (ReadIniFile(file, &content) == FileState::Refused) return false;
    const std::optional<QByteArray> updated = IniWithValue(content, section, key, value);
    if (!updated) return false;
    return WriteIniFile(file, *updated);
}

InstallPlace BuiltInstallPlace() {
#if defined(TSUBU_INSTALL_BINDIR) && defined(TSUBU_INSTALLED_ENTRY)
    return {QStringLiteral(TSUBU_INSTALL_BINDIR), QStringLiteral(TSUBU_INSTALLED_ENTRY)};
#else
    return {};
#endif
}

bool RunsInstalled(const QString& exeDir, const InstallPlace& place) {
    if (exeDir.isEmpty()) return false;
    // Compared as the system resolves them: /bin is /usr/bin on a merged /usr.
    const QString here = QFileInfo(exeDir).canonicalFilePath();
    if (!place.binDir.isEmpty() && !here.isEmpty() &&
        QFileInfo(place.binDir).canonicalFilePath() == here) {
        return true;
    }
    return !place.entryFromBinDir.isEmpty() &&
           QFileInfo(QDir(exeDir).filePath(place.entryFromBinDir)).isFile();
}

QString ChooseIniPath(const QString& exeDir, const QString& exeBaseName, bool installed,
                      bool exeDirWritable, const QString& configRoot) {
    const QString name = exeBaseName.isEmpty() ? QStringLiteral("tsubu") : exeBaseName;
    if (!installed && exeDirWritable) return exeDir + u'/' + name + QStringLiteral(".ini");
    return configRoot + u'/' + name + u'/' + name + QStringLiteral(".ini");
}

QString IniPath() {
    QString& path = StoredIniPath();
    if (path.isEmpty()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        const QString exeBaseName =
            QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        const bool writable = !exeDir.isEmpty() && QFileInfo(exeDir).isWritable();
        path =
            ChooseIniPath(exeDir, exeBaseName, RunsInstalled(exeDir, BuiltInstallPlace()), writable,
                          QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    return path;
}

void SetIniPathForTesting(const QString& path) {
    StoredIniPath() = path;
}

QString SettingRead(const QString& section, const QString& key) {
    return IniRead(section, key, IniPath());
}

bool SettingWrite(const QString& section, const QString& key, const QString& value) {
    const QString file = IniPath();
    // The fallback location under the configuration folder may not exist yet.
    QDir().mkpath(QFileInfo(file).absolutePath());
    return IniWrite(section, key, value, file);
}

}  // namespace settings
