/*
 * Each case is judged through the fixture's Write, Load and Pixel helpers: its bytes are written
 * into the fixture's folder, it is loaded, and then the result, the error text and one canvas
 * pixel are checked. A refused load must give a non-empty error and leave the pixel at kMarker,
 * the back colour the canvas holds after Cls. An accepted load must change that pixel. The name,
 * damaged-file and budget suites take their parameters from tables, and a lambda turns each row
 * into a readable test name. The special-file test walks its own rows in one body and clears the
 * canvas before each load.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "files/loadimage.h"
#include "loadfixture.h"
#include "picture/import.h"
#include "picture/kinds.h"
#include "support/giffixture.h"
#include "support/icofixture.h"
#include "support/jpegfixture.h"
#include "support/kindfixture.h"
#include "support/pictures.h"

// What a load refuses, and that a refusal leaves the canvas as it was: names of no kind, damaged
// files of every kind, special files, and pictures over the pixel budget.
namespace {

using editor::RGB;
using load_test::ImportTest;
using load_test::kMarker;
using picture_test::BadFile;
using picture_test::BadFiles;
using picture_test::BudgetCase;
using picture_test::GifBytes;
using picture_test::Icon16;
using picture_test::Jpg;
using testing_support::Encoded;
using testing_support::Solid;

// ---- Which files are accepted --------------------------------------------------------------

struct NameCase {
    // Written as given into the fixture's folder; a name with no dot, such as "bmp", is still
    // taken whole as the kind and loads.
    std::string name;
    std::string content;  // format of the bytes written
    // When false, Load must fail, leave a non-empty error and keep the marker pixel.
    bool loads;
};

// gtest prints a failing parameter through this, e.g. "photo.jpeg" holding jpg: refused.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << '"' << c.name << "\" holding " << c.content << (c.loads ? ": loads" : ": refused");
}

// Pairs the import fixture's folder and editor with one NameCase per instance.
class NameTest : public ImportTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameTest, KindIsTheLastExtensionInAnyCase) {
    const NameCase c = GetParam();
    const QImage picture = Solid(32, 32, qRgb(10, 20, 250));
    // GIF and ICO bytes come from their own fixtures; any other content name, including the unread
    // kind's format, is passed to Encoded as a Qt format name.
    const QByteArray content = c.content == "gif"   ? GifBytes(picture)
                               : c.content == "ico" ? Icon16()
                                                    : Encoded(picture, c.content.c_str());
    const QString name = QString::fromStdString(c.name);
    Write(name, content);
    QString error;
    // The error is streamed only so that a mismatch shows the reason the load gave.
    EXPECT_EQ(Load(name, &error), c.loads) << error.toStdString();
    if (c.loads) {
        // A placed picture must cover pixel (1,1) and so change it from the marker.
        EXPECT_NE(Pixel(1, 1), kMarker);
    } else {
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(Pixel(1, 1), kMarker);
    }
}

// The refused kind is one the table does not hold (NotATableKind), written as Qt writes it.
std::vector<NameCase> NameCases() {
    // Gives an extension and a Qt format name for a kind outside the table; one refused row writes
    // real bytes of that format, so its refusal comes from the name, not from damaged content.
    const picture_test::UnreadKind unread = picture_test::NotATableKind();
    const std::string other = unread.extension;
    // The last extension decides: archive.tar.bmp loads, while photo.jpg.<other> is refused though
    // it holds JPEG bytes; photo.jpeg is refused because only the listed extensions count.
    return {NameCase{.name = "Photo.JPG", .content = "jpg", .loads = true},
            NameCase{.name = "photo.jpg", .content = "jpg", .loads = true},
            NameCase{.name = "anim.gif", .content = "gif", .loads = true},
            NameCase{.name = "Icon.ICO", .content = "ico", .loads = true},
            NameCase{.name = "archive.tar.bmp", .content = "bmp", .loads = true},
            NameCase{.name = "bmp", .content = "bmp", .loads = true},
            NameCase{.name = "photo.jpeg", .content = "jpg", .loads = false},
            NameCase{.name = "photo." + other, .content = unread.format, .loads = false},
            NameCase{.name = "readme", .content = "bmp", .loads = false},
            NameCase{.name = "readme.txt", .content = "bmp", .loads = false},
            NameCase{.name = "photo.jpg." + other, .content = "jpg", .loads = false}};
}

// Test names may hold only letters, digits and underscores, so "Photo.JPG" runs as Photo_JPG.
INSTANTIATE_TEST_SUITE_P(Names, NameTest, ::testing::ValuesIn(NameCases()), [](const auto& row) {
    std::string s = row.param.name;
    // The cast keeps bytes above 127 from reaching isalnum as negative values, which it does not
    // accept.
    for (char& ch : s)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return s;
});

// ---- Files that cannot be read change nothing -----------------------------------------------

class BadFileTest : public ImportTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(BadFileTest, FailsAndLeavesCanvasAndViewAsTheyWere) {
    // Parameters are indices into BadFiles(); a case whose bytes function is null writes nothing,
    // so the load meets a missing file.
    const BadFile& c = BadFiles()[GetParam()];
    const QString name = QString::fromUtf8(c.name);
    if (c.bytes) Write(name, c.bytes());
    ed.picTarget.PSet(5, 5, RGB(1, 2, 3));  // something drawn since the last Cls
    // The edit view is brought up to date with the mark before both images are captured, so a
    // refusal that redrew or cleared either one would show.
    editor::RedrawEdit(ed);
    const QImage canvas = ed.picTarget.Image(), view = ed.picEdit.Image();

    QString error;
    // The decoder alone must refuse as well, not only the load that places its result.
    EXPECT_FALSE(files::DecodeImageFile(dir.path(), name).has_value());
    EXPECT_FALSE(Load(name, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ed.picTarget.Image(), canvas);
    EXPECT_EQ(ed.picEdit.Image(), view);
    // An unchanged back colour and no attached picture show that the refusal never began a
    // placement.
    EXPECT_EQ(ed.picTarget.BackColor(), kMarker);
    EXPECT_FALSE(ed.picTarget.HasPicture());
}

// Test names come from each case's file name, with dots turned into underscores.
INSTANTIATE_TEST_SUITE_P(Files, BadFileTest, ::testing::Range<std::size_t>(0, BadFiles().size()),
                         [](const auto& row) {
                             std::string s = BadFiles()[row.param].name;
                             for (char& ch : s)
                                 if (ch == '.') ch = '_';
                             return s;
                         });

TEST_F(ImportTest, EmptyFileNameIsNoDocument) {
    // Only decoding is tried here, and the unchanged pixel shows that nothing was placed.
    EXPECT_FALSE(files::DecodeImageFile(dir.path(), QString()).has_value());
    EXPECT_EQ(Pixel(0, 0), kMarker);
}

// ---- Special files ---------------------------------------------------------------------------

// Only regular files are read: a FIFO would hold the load until something writes into it, a
// device such as /dev/zero never ends, and a file over the size cap is not read whatever it
// starts with.
TEST_F(ImportTest, OnlyRegularFilesWithinTheCapAreRead) {
    // Rows that load are checked at pixel (4,4) of this 8x8 solid picture, which must read
    // RGB(0x30, 0x40, 0xc0).
    const QByteArray bmp = Encoded(Solid(8, 8, 0xff3040c0u), "bmp");
    struct Row {
        const char* name;
        // Creates the entry at the given path and reports success; a false result stops the test
        // before any load.
        std::function<bool(const QString& path)> make;
        bool loads;
    };
    const Row rows[] = {
        {.name = "fifo.bmp",
         .make = [](const QString& p) { return ::mkfifo(QFile::encodeName(p), 0600) == 0; },
         .loads = false},
        {.name = "fifo.ico",
         .make = [](const QString& p) { return ::mkfifo(QFile::encodeName(p), 0600) == 0; },
         .loads = false},
        {.name = "folder.bmp",
         .make = [](const QString& p) { return QDir().mkdir(p); },
         .loads = false},
        {.name = "socket.gif",
         .make =
             [](const QString& p) {
                 const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                 sockaddr_un address{};
                 address.sun_family = AF_UNIX;
                 const QByteArray name = QFile::encodeName(p);
                 // The path must fit sun_path with room for the terminating zero that the zeroed
                 // address already holds; a longer path fails the row rather than being cut short.
                 if (fd < 0 || name.size() >= qsizetype(sizeof address.sun_path)) return false;
                 std::copy(name.begin(), name.end(), address.sun_path);
                 const bool bound =
                     ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
                 ::close(fd);  // the socket file stays
                 return bound;
             },
         .loads = false},
        {.name = "zero.bmp",
         .make = [](const QString& p) { return QFile::link("/dev/zero", p); },
         .loads = false},
        {.name = "null.ico",
         .make = [](const QString& p) { return QFile::link("/dev/null", p); },
         .loads = false},
        {.name = "urandom.jpg",
         .make = [](const QString& p) { return QFile::link("/dev/urandom", p); },
         .loads = false},
        // A picture followed by enough nothing to pass the cap (sparse, so it costs no disk).
        {.name = "huge.jpg",
         .make =
             [](const QString& p) {
                 // The JPEG is padded with zeros to one byte past kMaxPictureFileSize, so it must
                 // be refused by size even though it starts as a valid picture.
                 QFile f(p);
                 return f.open(QIODevice::WriteOnly) && f.write(Jpg()) > 0 &&
                        f.resize(picture::kMaxPictureFileSize + 1);
             },
         .loads = false},
        {.name = "cap.bmp",
         .make =
             [&](const QString& p) {
                 // A file of exactly kMaxPictureFileSize is still within the cap and loads, which
                 // pins the limit as inclusive.
                 QFile f(p);
                 return f.open(QIODevice::WriteOnly) && f.write(bmp) > 0 &&
                        f.resize(picture::kMaxPictureFileSize);
             },
         .loads = true},
        {.name = "link.bmp",
         .make =
             [&](const QString& p) {
                 // A link to a regular file loads, while the links to device files above are
                 // refused.
                 Write(QStringLiteral("target.bmp"), bmp);
                 return QFile::link(dir.filePath(QStringLiteral("target.bmp")), p);
             },
         .loads = true},
    };
    // All rows share one folder and one editor, so each row uses its own name and clears the
    // canvas first; without that, the previous row's picture would pass for a load.
    for (const Row& row : rows) {
        const QString name = QString::fromLatin1(row.name);
        ASSERT_TRUE(row.make(dir.filePath(name))) << row.name;
        ed.picTarget.Cls();
        QString error;
        EXPECT_EQ(Load(name, &error), row.loads) << row.name;
        // The error text must be empty exactly when the load succeeds.
        EXPECT_EQ(error.isEmpty(), row.loads) << row.name << ": " << error.toStdString();
        EXPECT_EQ(Pixel(4, 4), row.loads ? RGB(0x30, 0x40, 0xc0) : kMarker) << row.name;
    }
}

// ---- Pixel budget ----------------------------------------------------------------------------

// A picture may declare at most the budget's pixels, whatever the file holds: each kind's cases
// from its fixture (support/kindfixture.h), for every kind of the table.
const std::vector<BudgetCase>& BudgetRows() {
    // Built once and kept static, because the suite's Range and every test index into it and must
    // see the same rows.
    static const std::vector<BudgetCase> rows = picture_test::BudgetsOfEveryKind();
    return rows;
}

class BudgetTest : public ImportTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(BudgetTest, PictureOverTheBudgetIsRefusedBeforeDecoding) {
    const BudgetCase& row = BudgetRows()[GetParam()];
    const QString name = Write(QString::fromLatin1(row.file), row.bytes());
    QString error;
    const std::optional<picture::ImportedPicture> picture =
        files::DecodeImageFile(dir.path(), name, &error, row.budget);
    ASSERT_EQ(picture.has_value(), row.loads) << error.toStdString();
    if (!picture) {
        EXPECT_FALSE(error.isEmpty());
        return;
    }
    // The width is widened to qint64 before multiplying: 50000x50000 is 2.5 billion, more than an
    // int holds.
    EXPECT_LE(qint64(picture->size.width()) * picture->size.height(), row.budget);
    files::PlaceImage(ed, *picture);
    // A picture within the budget must still place and change pixel (16,16).
    EXPECT_NE(Pixel(16, 16), kMarker);
}

// Each row names itself, so its name must already be a valid test name.
INSTANTIATE_TEST_SUITE_P(Rows, BudgetTest, ::testing::Range<std::size_t>(0, BudgetRows().size()),
                         [](const auto& row) { return std::string(BudgetRows()[row.param].name); });

}  // namespace
