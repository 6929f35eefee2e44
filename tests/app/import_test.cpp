#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <functional>

#include "app/decodewait.h"
#include "files/location.h"
#include "picture/ico.h"
#include "picture/icowriter.h"
#include "support/bytenames.h"
#include "support/filebytes.h"
#include "support/giffixture.h"
#include "support/hostile.h"
#include "support/kindfixture.h"
#include "support/photo.h"
#include "support/pictures.h"
#include "window_fixture.h"

namespace {

using editor::RGB;
using shell::FakeUi;
using testing_support::Encoded;
using testing_support::Solid;

// Writes a picture into folder; returns its full path.
QString WritePicture(const QTemporaryDir& folder, const QString& name, const QImage& image,
                     const char* format) {
    const QString path = folder.filePath(name);
    EXPECT_TRUE(image.save(path, format)) << name.toStdString();
    return path;
}

QString WriteBytes(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

class ImportWindowTest : public WindowTest {
  protected:
    // The window's loader, as start-up and a drop run it.
    bool LoadDocument(const QString& path, bool snapshot) {
        return files::LoadDocument(w->doc, path, snapshot, w->fileEnv);
    }

    // Drags data over the edit view and drops it there, as another program would. Returns
    // whether the view accepted the drag.
    bool Drop(QMimeData* data) {
        const QPoint at(100, 100);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(w->picEdit, &enter);
        const bool accepted = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->picEdit, &drop);
        return accepted;
    }
    bool DropFiles(const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        return Drop(&data);
    }

    // Everything a failed load must leave as it was.
    struct State {
        QImage canvas, view;
        QString TgtPath, TgtFile;
        int UndoCount;
        bool Modified;
        bool operator==(const State&) const = default;
    };
    State Now() const {
        return {w->ed.picTarget.Image(),
                w->ed.picEdit.Image(),
                w->TgtPath,
                w->TgtFile,
                w->ed.UndoCount,
                w->Modified};
    }
    std::vector<QString> Notices() const {
        std::vector<QString> texts;
        for (const FakeUi::Call& call : ui.Calls(FakeUi::Kind::Notice)) texts.push_back(call.text);
        return texts;
    }
};

// A document loaded and drawn on, then files that are refused or cannot be read: each shows
// the notice with its own name and changes nothing.
TEST_F(ImportWindowTest, RefusedAndUnreadableFilesShowTheNoticeAndChangeNothing) {
    QTemporaryDir pics;
    ASSERT_TRUE(
        LoadDocument(WritePicture(pics, "start.bmp", Solid(32, 32, 0xff3050a0), "bmp"), true));
    Stroke({{2, 2}, {3, 2}});
    ASSERT_TRUE(w->Modified);
    ASSERT_EQ(w->ed.UndoCount, 2);

    struct Case {
        QString path;
        QString notice;
    };
    // A kind of picture the table does not read (PNG while it reads none).
    const picture_test::UnreadKind unread = picture_test::NotATableKind();
    const QByteArray bmp = [&] {
        QFile f(pics.filePath("start.bmp"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }();
    const std::vector<Case> cases = {
        {WritePicture(pics, "photo.jpeg", Solid(8, 8, 0xff00ff00), "jpg"),
         QStringLiteral("photo.jpeg ロードできません。")},
        {WritePicture(pics, QStringLiteral("photo.") + QLatin1String(unread.extension),
                      Solid(8, 8, 0xff00ff00), unread.format),
         QStringLiteral("photo.%1 ロードできません。").arg(QLatin1String(unread.extension))},
        {WriteBytes(pics, "readme.txt", "hello"), QStringLiteral("readme.txt ロードできません。")},
        {pics.filePath("gone.bmp"), QStringLiteral("gone.bmp ロードできません。")},
        {WriteBytes(pics, "cut.bmp", bmp.left(bmp.size() / 2)),
         QStringLiteral("cut.bmp ロードできません。")},
        {WriteBytes(pics, "fake.ico", bmp), QStringLiteral("fake.ico ロードできません。")},
    };
    for (const Case& c : cases) {
        const State before = Now();
        const std::size_t told = Notices().size();
        EXPECT_TRUE(
            DropFiles({c.path}));  // a file is accepted while dragging; its kind is not known yet
        ASSERT_EQ(Notices().size(), told + 1) << c.path.toStdString();
        EXPECT_EQ(Notices().back(), c.notice);
        EXPECT_TRUE(Now() == before) << c.path.toStdString();
        EXPECT_FALSE(LoadDocument(c.path, true));
        EXPECT_TRUE(Now() == before) << c.path.toStdString();
    }
    EXPECT_EQ(w->TgtFile, QStringLiteral("start.bmp"));
    EXPECT_EQ(w->TgtPath, pics.path());
}

// Several files dropped: the first is loaded, with one snapshot, and Undo brings back the
// canvas from before the drop.
TEST_F(ImportWindowTest, DropLoadsTheFirstFileAndCanBeUndone) {
    QTemporaryDir pics;
    const QString a = WritePicture(pics, "a.bmp", Solid(16, 16, 0xffc01020), "bmp");
    const QString b = WritePicture(pics, "b.bmp", Solid(16, 16, 0xff10c020), "bmp");
    Stroke({{0, 0}});
    const QImage beforeDrop = w->ed.picTarget.Image();
    const int undo = w->ed.UndoCount;

    EXPECT_TRUE(DropFiles({a, b}));
    EXPECT_EQ(w->TgtFile, QStringLiteral("a.bmp"));
    EXPECT_EQ(w->TgtPath, pics.path());
    EXPECT_EQ(w->ed.UndoCount, undo + 1);
    EXPECT_EQ(Pixel(0, 0), RGB(0xc0, 0x10, 0x20));
    EXPECT_EQ(Pixel(31, 31), RGB(0xc0, 0x10, 0x20));
    // The edit view shows the new canvas.
    EXPECT_EQ(w->ed.picEdit.Point(6, 6), RGB(0xc0, 0x10, 0x20));
    EXPECT_TRUE(Notices().empty());

    Key(Qt::Key_Backspace);
    EXPECT_EQ(w->ed.picTarget.Image(), beforeDrop);
    EXPECT_EQ(w->ed.UndoCount, undo);
}

// Text, links to other machines and other data are refused while dragging and ignored if they
// are dropped all the same. (A picture as data is taken as a paste: see the paste tests.)
TEST_F(ImportWindowTest, OnlyLocalFilesAndPicturesMayBeDropped) {
    QTemporaryDir pics;
    const QString path = WritePicture(pics, "a.bmp", Solid(16, 16, 0xffc01020), "bmp");
    const State before = Now();

    QMimeData text;
    text.setText(path);  // a path as text is still text
    EXPECT_FALSE(Drop(&text));

    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.com/a.bmp"))});
    EXPECT_FALSE(Drop(&remote));

    QMimeData html;
    html.setHtml(QStringLiteral("<img src=\"https://example.com/a.png\">"));
    EXPECT_FALSE(Drop(&html));

    EXPECT_TRUE(Now() == before);
    EXPECT_TRUE(ui.calls.empty());
}

// A path ending in the separator names no file: nothing happens, not even the notice.
TEST_F(ImportWindowTest, PathWithoutFileNameDoesNothing) {
    const State before = Now();
    EXPECT_FALSE(LoadDocument(dir.path() + QStringLiteral("/"), true));
    EXPECT_TRUE(Now() == before);
    EXPECT_TRUE(ui.calls.empty());
}

// Only a press in the edit view marks the document changed.
TEST_F(ImportWindowTest, LoadingDoesNotMarkTheDocumentChanged) {
    QTemporaryDir pics;
    ASSERT_TRUE(LoadDocument(WritePicture(pics, "a.bmp", Solid(16, 16, 0xffc01020), "bmp"), true));
    EXPECT_FALSE(w->Modified);
}

// Files that are no regular files, named like pictures: each is refused with the notice, by
// every way in (command line, drop, Open), and nothing waits on it. A FIFO would block the
// load until something wrote into it; /dev/zero would never end.
class SpecialFileTest : public ImportWindowTest, public ::testing::WithParamInterface<const char*> {
  protected:
    // Makes the special file named by the test's parameter; returns its path.
    QString Make() {
        const QString name = QString::fromLatin1(GetParam());
        const QString path = pics.filePath(name);
        const QByteArray native = QFile::encodeName(path);
        bool made = false;
        if (name.startsWith(u"fifo")) {
            made = ::mkfifo(native.constData(), 0600) == 0;
        } else if (name.startsWith(u"folder")) {
            made = QDir().mkdir(path);
        } else if (name.startsWith(u"socket")) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (fd >= 0 && native.size() < qsizetype(sizeof address.sun_path)) {
                std::copy(native.begin(), native.end(), address.sun_path);
                made = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            }
            if (fd >= 0) ::close(fd);  // the socket file stays
        } else if (name.startsWith(u"zero")) {
            made = QFile::link(QStringLiteral("/dev/zero"), path);
        }
        EXPECT_TRUE(made) << GetParam();
        return path;
    }
    QTemporaryDir pics;
};

TEST_P(SpecialFileTest, IsRefusedByEveryWayIn) {
    const QString path = Make();
    const QString notice = QString::fromLatin1(GetParam()) + QStringLiteral(" ロードできません。");
    Stroke({{2, 2}});
    const State before = Now();

    EXPECT_TRUE(DropFiles({path}));
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices().back(), notice);
    EXPECT_TRUE(Now() == before);

    ui.files = {path};
    QTest::mouseClick(w->Label3, Qt::LeftButton);
    ASSERT_EQ(Notices().size(), 2u);
    EXPECT_EQ(Notices().back(), notice);
    EXPECT_TRUE(Now() == before);

    // Started with it on the command line: a white canvas, no document, nothing to undo.
    shell::FakeUi startUi;
    app::FrmMainProbe started(&startUi);
    started.Form_Load(path);
    ASSERT_EQ(startUi.Calls(FakeUi::Kind::Notice).size(), 1u);
    EXPECT_EQ(startUi.Calls(FakeUi::Kind::Notice)[0].text, notice);
    EXPECT_EQ(started.ed.picTarget.Point(16, 16), RGB(255, 255, 255));
    EXPECT_EQ(started.TgtFile, QString());
    EXPECT_EQ(started.ed.UndoCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, SpecialFileTest,
                         ::testing::Values("fifo.bmp", "fifo.ico", "folder.bmp", "socket.gif",
                                           "zero.bmp", "zero.jpg"),
                         [](const auto& row) {
                             std::string s = row.param;
                             std::replace(s.begin(), s.end(), '.', '_');
                             return s;
                         });

// Started with a picture on the command line: it is loaded with one snapshot, so Undo gives
// back the white canvas.
class CommandLineTest : public ImportWindowTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pics.isValid());
        path = WritePicture(pics, QStringLiteral("my photo.jpg"), Solid(64, 32, 0xff2040e0), "jpg");
        commandLine = GetParam() ? QLatin1Char('"') + path + QLatin1Char('"') : path;
        WindowTest::SetUp();
    }
    QTemporaryDir pics;
    QString path;
};

TEST_P(CommandLineTest, PictureLoadsAtStartWithOneSnapshot) {
    EXPECT_EQ(w->TgtPath, pics.path());
    EXPECT_EQ(w->TgtFile, QStringLiteral("my photo.jpg"));
    EXPECT_EQ(w->ed.UndoCount, 1);
    EXPECT_FALSE(w->Modified);
    EXPECT_EQ(Pixel(16, 4), RGB(255, 255, 255));  // band
    EXPECT_NEAR(int(Pixel(16, 16) >> 16 & 0xff), 0xe0, 6);
    EXPECT_TRUE(Notices().empty());
    // The grid is drawn after the load.
    EXPECT_EQ(w->ed.picEdit.Point(12, 5), RGB(240, 240, 240));
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Pixel(16, 16), RGB(255, 255, 255));
}

INSTANTIATE_TEST_SUITE_P(Quoting, CommandLineTest, ::testing::Values(false, true),
                         [](const auto& row) { return row.param ? "quoted" : "plain"; });

// ---- Pictures from and to other programs: paste, copy, drops of data -------------------------

class PasteTest : public ImportWindowTest {
  protected:
    void SetUp() override {
        ImportWindowTest::SetUp();
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override {
        QGuiApplication::clipboard()->clear();
        ImportWindowTest::TearDown();
    }
    // What another program puts on the clipboard; the clipboard owns it.
    static void Offer(QMimeData* data) { QGuiApplication::clipboard()->setMimeData(data); }
    static QMimeData* Data(const QString& type, const QByteArray& bytes) {
        auto* data = new QMimeData;
        data->setData(type, bytes);
        return data;
    }
    void Paste() { Key(Qt::Key_V, Qt::ControlModifier); }
    // The canvas that act leaves, which Undo then takes back.
    QImage Undone(const std::function<void()>& act) {
        act();
        const QImage after = w->ed.picTarget.Image();
        Key(Qt::Key_Backspace);
        return after;
    }
    // A document loaded and drawn on, so that a paste has a name to keep and a canvas to undo to.
    void StartDocument() {
        ASSERT_TRUE(
            LoadDocument(WritePicture(pics, "start.bmp", Solid(32, 32, 0xff3050a0), "bmp"), false));
        Stroke({{2, 2}, {3, 2}});
        w->Modified = false;  // so that the paste is what sets it
    }
    QTemporaryDir pics;
};

// Image data of each kind comes onto the canvas as one change that Undo takes back, keeping the
// document's name, and lands exactly as a dropped file of the same picture does.
TEST_F(PasteTest, ImageDataIsFittedAsADroppedBitmapInOneChange) {
    const QImage picture = testing_support::PhotoLike(50, 20);
    struct Row {
        const char* type;  // the clipboard's type; nullptr: Qt's own image, from a Qt program
        const char* format;
        const char* file;  // the same picture as a file that may be dropped
    };
    const Row rows[] = {
        {"image/png", "png", "same.bmp"},
        {"image/bmp", "bmp", "same.bmp"},
        {"image/jpeg", "jpg", "same.jpg"},
        {nullptr, nullptr, "same.bmp"},
    };
    for (const Row& r : rows) {
        const std::string name = r.type ? r.type : "Qt's image";
        StartDocument();
        const State before = Now();
        const QByteArray bytes = r.format ? Encoded(picture, r.format) : QByteArray();
        if (r.type) {
            Offer(Data(QString::fromLatin1(r.type), bytes));
        } else {
            auto* data = new QMimeData;
            data->setImageData(picture);
            Offer(data);
        }
        Paste();
        const QImage pasted = w->ed.picTarget.Image();
        EXPECT_NE(pasted, before.canvas) << name;
        EXPECT_EQ(w->ed.UndoCount, before.UndoCount + 1) << name;
        EXPECT_TRUE(w->Modified) << name;
        EXPECT_EQ(w->TgtFile, before.TgtFile) << name;
        EXPECT_EQ(w->TgtPath, before.TgtPath) << name;
        EXPECT_TRUE(ui.calls.empty()) << name;
        EXPECT_EQ(w->ed.picEdit.Point(12 * 16 + 6, 12 * 16 + 6), w->ed.picTarget.Point(16, 16))
            << name << ": the edit view shows it";

        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(w->ed.picTarget.Image(), before.canvas) << name;
        EXPECT_EQ(w->ed.UndoCount, before.UndoCount) << name;

        const QString file = QString::fromLatin1(r.file);
        if (file.endsWith(u"jpg")) {
            QFile out(pics.filePath(file));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        } else {
            WritePicture(pics, file, picture, "bmp");
        }
        // From the same canvas (an Undo leaves its snapshot behind the canvas, which the
        // clearing before a load shows), a paste and a drop give the same picture.
        EXPECT_EQ(Undone([&] { Paste(); }), Undone([&] { DropFiles({pics.filePath(file)}); }))
            << name;
    }
}

// A file list loads its first file as a drop of it does: the document becomes that file, and
// a file that cannot be read is told as at a drop. A list naming no picture is not a picture.
TEST_F(PasteTest, AFileListLoadsAsADropOfThatFile) {
    const QString a = WritePicture(pics, "a.bmp", Solid(16, 16, 0xffc01020), "bmp");
    const QString b = WritePicture(pics, "b.bmp", Solid(16, 16, 0xff10c020), "bmp");
    auto files = [](const QStringList& paths) {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        return data;
    };
    Stroke({{0, 0}});
    const State before = Now();
    Offer(files({a, b}));
    Paste();
    EXPECT_EQ(w->TgtFile, QStringLiteral("a.bmp"));
    EXPECT_EQ(w->TgtPath, pics.path());
    EXPECT_EQ(w->ed.UndoCount, before.UndoCount + 1);
    EXPECT_EQ(Pixel(31, 31), RGB(0xc0, 0x10, 0x20));
    const QImage pasted = w->ed.picTarget.Image();
    Key(Qt::Key_Backspace);
    EXPECT_EQ(w->ed.picTarget.Image(), before.canvas);
    ASSERT_TRUE(DropFiles({a, b}));
    EXPECT_EQ(w->ed.picTarget.Image(), pasted);
    EXPECT_TRUE(Notices().empty());

    const QString cut = pics.filePath(QStringLiteral("cut.bmp"));
    QFile::copy(a, cut);
    QFile(cut).resize(QFileInfo(a).size() / 2);
    const State loaded = Now();
    Offer(files({cut}));
    Paste();
    EXPECT_EQ(Notices(), std::vector<QString>{QStringLiteral("cut.bmp ロードできません。")});
    EXPECT_TRUE(Now() == loaded);

    Offer(files({WriteBytes(pics, "readme.txt", "hello")}));
    Paste();
    EXPECT_EQ(Notices().size(), 1u) << "a text file is no picture: nothing said";
    EXPECT_TRUE(Now() == loaded);
}

// Whatever holds no picture that can be read changes nothing and says nothing.
TEST_F(PasteTest, AClipboardWithoutAPictureChangesNothingAndSaysNothing) {
    StartDocument();
    std::vector<std::pair<const char*, std::function<QMimeData*()>>> rows{
        {"empty", [] { return new QMimeData; }},
        {"text",
         [] {
             auto* d = new QMimeData;
             d->setText(QStringLiteral("hello"));
             return d;
         }},
        {"html and a link",
         [] {
             auto* d = new QMimeData;
             d->setHtml(QStringLiteral("<img src=\"https://example.com/a.png\">"));
             d->setUrls({QUrl(QStringLiteral("https://example.com/a.png"))});
             return d;
         }},
        {"image/png that is no picture",
         [] { return Data(QStringLiteral("image/png"), "\x89PNG but no more"); }},
        {"a bitmap cut in half",
         [] {
             const QByteArray bmp = Encoded(Solid(40, 30, 0xff204080), "bmp");
             return Data(QStringLiteral("image/bmp"), bmp.left(bmp.size() / 2));
         }},
    };
    for (const auto& [name, make] : rows) {
        const State before = Now();
        Offer(make());
        Paste();
        EXPECT_TRUE(Now() == before) << name;
        EXPECT_TRUE(ui.calls.empty()) << name;
    }
    QGuiApplication::clipboard()->clear();
    Paste();
    EXPECT_TRUE(ui.calls.empty());
}

// Ctrl+C: the canvas as a 32x32 PNG whose key-colour pixels are transparent and every other
// pixel opaque in its own colour: the saved icon's picture. Nothing in the editor changes.
TEST_F(PasteTest, CopyGivesThePngOfTheSavedIcon) {
    editor::Surface& canvas = w->ed.picTarget;
    const editor::ColorValue key = w->ed.TransColor;
    canvas.Line(0, 0, 31, 7, key, editor::Surface::Box::Filled);
    canvas.PSet(5, 20, RGB(255, 0, 0));
    canvas.PSet(6, 20, RGB(0, 0, 0));
    const State before = Now();
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(Now() == before);

    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(offered, nullptr);
    ASSERT_TRUE(offered->hasFormat(QStringLiteral("image/png")));
    QImage png;
    ASSERT_TRUE(png.loadFromData(offered->data(QStringLiteral("image/png")), "PNG"));
    png = png.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(png.size(), QSize(32, 32));
    const QRgb keyRgb = editor::ToQRgb(key);
    int transparent = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb shown = editor::ToQRgb(editor::ColorValue(Pixel(x, y)));
            if ((shown & 0xffffff) == (keyRgb & 0xffffff)) {
                ASSERT_EQ(qAlpha(png.pixel(x, y)), 0) << x << "," << y;
                ++transparent;
            } else {
                ASSERT_EQ(png.pixel(x, y), shown | 0xff000000u) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(transparent, 32 * 8);
    const std::optional<QImage> icon =
        picture::ReadIcon(picture::EncodeIcon(canvas.Image(), keyRgb));
    ASSERT_TRUE(icon);
    EXPECT_EQ(png, icon->convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(qvariant_cast<QImage>(offered->imageData()).convertToFormat(QImage::Format_ARGB32),
              png);
}

// An image dragged from a web browser comes as data with a link to its page: dropped on the
// edit view it is a paste of that data, not a refused link.
TEST_F(PasteTest, ImageDataDroppedIsAPaste) {
    StartDocument();
    const QByteArray png = Encoded(testing_support::PhotoLike(40, 60), "png");
    auto browser = [&] {
        auto* d = Data(QStringLiteral("image/png"), png);
        d->setUrls({QUrl(QStringLiteral("https://example.com/photo.png"))});
        d->setHtml(QStringLiteral("<img src=\"https://example.com/photo.png\">"));
        return d;
    };
    const State before = Now();
    std::unique_ptr<QMimeData> dragged(browser());
    EXPECT_TRUE(Drop(dragged.get()));
    const QImage dropped = w->ed.picTarget.Image();
    EXPECT_NE(dropped, before.canvas);
    EXPECT_EQ(w->ed.UndoCount, before.UndoCount + 1);
    EXPECT_TRUE(w->Modified);
    EXPECT_EQ(w->TgtFile, before.TgtFile);
    EXPECT_TRUE(ui.calls.empty());

    Key(Qt::Key_Backspace);
    ASSERT_EQ(w->ed.picTarget.Image(), before.canvas);
    Offer(browser());
    EXPECT_EQ(Undone([&] { Paste(); }), Undone([&] { Drop(dragged.get()); }));
}

}  // namespace

// ---- Decoding in the decoder process: hostile pictures, progress, cancel ----------------------

// Each hostile picture, pasted and dropped as data, is refused with nothing changed or loads
// within the bounds, never showing what it names outside itself.
TEST_F(PasteTest, HostilePicturesAreRefusedOrLoadedWithinTheirBounds) {
    StartDocument();
    for (const testing_support::HostilePicture& h : testing_support::HostilePictures()) {
        QTemporaryDir folder;
        const QByteArray bytes = h.bytes(folder.path());
        const QString type = QString::fromLatin1(h.extension) == u".svg"
                                 ? QStringLiteral("image/svg+xml")
                                 : QStringLiteral("image/png");
        const std::function<void()> ways[] = {
            [&] {
                Offer(Data(type, bytes));
                Paste();
            },
            [&] {
                std::unique_ptr<QMimeData> dropped(Data(type, bytes));
                Drop(dropped.get());
            },
        };
        for (const auto& way : ways) {
            const State before = Now();
            way();
            QCoreApplication::processEvents();
            EXPECT_EQ(!(Now() == before), h.loads) << h.name;
            if (h.loads) {
                const QImage canvas = w->ed.picTarget.Image();
                const QRgb drawn = canvas.pixel(16, 16), want = testing_support::kHostileDrawn;
                EXPECT_LE(std::abs(qRed(drawn) - qRed(want)) + std::abs(qGreen(drawn) - qGreen(want)) +
                              std::abs(qBlue(drawn) - qBlue(want)),
                          3)
                    << h.name;
                for (int y = 0; y < canvas.height(); ++y)
                    for (int x = 0; x < canvas.width(); ++x)
                        if (h.absent) {
                            ASSERT_NE(canvas.pixel(x, y) | 0xff000000u, h.absent) << h.name;
                        }
                Key(Qt::Key_Backspace);
            }
            EXPECT_TRUE(Notices().empty()) << h.name;
        }
    }
}

// A picture that takes a while: the event loop runs meanwhile, the progress window and the busy
// pointer show after a moment, input to the window waits, and a cancel (Esc in the window or in
// the progress window, or its button) leaves canvas, name, history and the changed flag as they were. The input
// that waited is handled once the load is over.
TEST_F(ImportWindowTest, ASlowPictureShowsProgressAndCancelLeavesEverything) {
    QTemporaryDir pics;
    ASSERT_TRUE(
        LoadDocument(WritePicture(pics, "start.bmp", Solid(32, 32, 0xff3050a0), "bmp"), true));
    const QString slow = WriteBytes(pics, "slow.gif",
                                    picture_test::OneColourGif(9000, 9000, 0xff20c040u));
    const std::function<void(QProgressDialog&)> cancels[] = {
        [&](QProgressDialog&) { Key(Qt::Key_Escape); },
        [&](QProgressDialog& progress) { QTest::keyClick(&progress, Qt::Key_Escape); },
        [&](QProgressDialog& progress) {
            for (QPushButton* b : progress.findChildren<QPushButton*>())
                if (b->text() == app::kProgressCancel) b->click();
        },
    };
    for (const auto& cancel : cancels) {
        const State before = Now();
        int ticks = 0;
        QTimer ticking;
        QObject::connect(&ticking, &QTimer::timeout, [&] { ++ticks; });
        ticking.start(10);
        bool shown = false, busy = false, paintedMeanwhile = true;
        QTimer::singleShot(app::kShowProgressMs + 300, [&] {
            QProgressDialog* progress = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<QProgressDialog*>(top); p && p->isVisible()) progress = p;
            shown = progress && progress->labelText() == app::kProgressLabel;
            busy = QGuiApplication::overrideCursor() &&
                   QGuiApplication::overrideCursor()->shape() == Qt::BusyCursor;
            Stroke({{0, 0}});  // waits for the load
            paintedMeanwhile = w->ed.picTarget.Image().pixel(0, 0) != before.canvas.pixel(0, 0);
            if (progress) cancel(*progress);
        });
        QElapsedTimer clock;
        clock.start();
        DropFiles({slow});
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(busy);
        EXPECT_GT(ticks, 10);
        EXPECT_FALSE(paintedMeanwhile);
        EXPECT_TRUE(Now() == before);
        EXPECT_TRUE(Notices().empty());
        EXPECT_FALSE(QGuiApplication::overrideCursor());
        // The press that waited paints once the load is over.
        QCoreApplication::processEvents();
        EXPECT_NE(w->ed.picTarget.Image().pixel(0, 0), before.canvas.pixel(0, 0));
        Key(Qt::Key_Backspace);
    }
}
namespace {

// A list of files as file managers offer it (text/uri-list), the names' bytes percent-escaped,
// counting how often the types and the data are asked for.
class FileList : public QMimeData {
  public:
    explicit FileList(const QList<QByteArray>& names) {
        for (const QByteArray& name : names)
            list_ += "file://" + name.toPercentEncoding("/") + "\r\n";
    }
    QStringList formats() const override {
        ++formatsAsked;
        return {QStringLiteral("text/uri-list")};
    }
    mutable int formatsAsked = 0, dataAsked = 0;

  protected:
    QVariant retrieveData(const QString& type, QMetaType) const override {
        ++dataAsked;
        return type == QStringLiteral("text/uri-list") ? QVariant(list_) : QVariant();
    }

  private:
    QByteArray list_;
};

// A picture whose name is not UTF-8 loads by a drop and from a file list on the clipboard, and
// becomes the document under its own bytes; the list is read once, up to its first name.
TEST_F(PasteTest, APictureOfAnyNameLoadsByADropAndFromTheClipboard) {
    const QByteArray folder = files::NativePath(pics.path());
    for (const auto& name : testing_support::kByteNames) {
        SCOPED_TRACE(name.what);
        const QByteArray first = folder + '/' + name.name;
        const QByteArray second = folder + "/second.bmp";
        testing_support::WriteNamedBytes(first, Encoded(Solid(16, 16, 0xffc01020), "bmp"));
        testing_support::WriteNamedBytes(second, Encoded(Solid(16, 16, 0xff10c020), "bmp"));

        for (const bool byDrop : {true, false}) {
            SCOPED_TRACE(byDrop ? "drop" : "clipboard");
            w->ed.picTarget.Cls();
            w->TgtFile.clear();
            auto* list = new FileList({first, second});
            if (byDrop) {
                EXPECT_TRUE(Drop(list));
                delete list;
            } else {
                Offer(list);
                Paste();
            }
            EXPECT_EQ(files::NativePath(files::JoinPath(w->TgtPath, w->TgtFile)), first);
            EXPECT_EQ(Pixel(31, 31), RGB(0xc0, 0x10, 0x20));
            EXPECT_TRUE(ui.calls.empty());
        }
        auto* list = new FileList({first});
        Offer(list);
        Paste();
        EXPECT_LE(list->dataAsked, 1);
        EXPECT_LE(list->formatsAsked, 1);
    }
}

}  // namespace