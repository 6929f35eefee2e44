#pragma once

// What every test that goes through the kinds of picture file needs of each kind, in one place
// per kind: the kind's own fixture file (icofixture, bmpfixture, jpegfixture, giffixture) gives
// its row, KindFixtures() lists the rows, and the cross-kind tables (the completeness check's
// cuts and declared sizes, the budgets, the damaged files, data read as its file is) iterate
// picture::PictureKinds() and take each kind's cases from its row. A new kind writes its
// fixture and adds its row to KindFixtures(); the test that every kind has one fails until then.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace picture_test {

// A file by its name, or no file at all when bytes is nullptr.
struct BadFile {
    const char* name;
    std::function<QByteArray()> bytes;
};

// A whole file of the kind and how many bytes at its end it may lack and still be whole (a
// GIF's trailer and the empty sub-block that closes its image data).
struct CutCase {
    const char* name;
    QByteArray (*bytes)();
    qsizetype mayLack;
};

// A file and the size its headers declare, which the pixel budget is checked against.
struct DeclaredCase {
    const char* name;
    QByteArray (*bytes)();
    qint64 width, height;
};

// A file held to a pixel budget: whether it loads within it.
struct BudgetCase {
    const char* name;
    const char* file;  // the name it is written under
    std::function<QByteArray()> bytes;
    qint64 budget;
    bool loads;
};

struct KindFixture {
    const char* extension;         // the kind's, as its row of picture::PictureKinds() gives it
    QByteArray (*sample)();        // a small picture, whole, as a file of the kind
    QByteArray (*whole)();         // the whole file its damaged files are cut from
    std::vector<BadFile> damaged;  // cut, patched and mislabelled files, no reader may take them
    std::vector<CutCase> cuts;
    std::vector<DeclaredCase> declared;
    std::vector<BudgetCase> budgets;
    std::vector<BadFile> data;  // whole files that read the same as data and as a file
};

// The picture every kind's sample but the icon's holds.
QImage SamplePicture();

// Each kind's row, from its fixture file.
const KindFixture& IcoKind();
const KindFixture& BmpKind();
const KindFixture& JpegKind();
const KindFixture& GifKind();

// Every kind's row, in no particular order; a kind of the table without one fails its test.
std::span<const KindFixture* const> KindFixtures();

// The row of the kind of `extension` (lower case), or nullptr.
const KindFixture* FixtureOf(std::string_view extension);

// The sample of the kind of `extension` (lower case); empty when there is none.
QByteArray Sample(const QString& extension);

// The rows of one field of every kind of picture::PictureKinds(), in the table's order.
std::vector<BadFile> DamagedFilesOfEveryKind();
std::vector<CutCase> CutsOfEveryKind();
std::vector<DeclaredCase> DeclaredSizesOfEveryKind();
std::vector<BudgetCase> BudgetsOfEveryKind();
std::vector<BadFile> DataOfEveryKind();

// Missing, empty, cut, damaged and mislabelled files of every kind, each named as it is written:
// DamagedFilesOfEveryKind, kept for the test's life, so that test names can point into it.
const std::vector<BadFile>& BadFiles();

// A kind of picture file that the table does not read, as an example of a refused one: the
// first of a list of kinds (PNG, then others Qt writes) that no row of the table holds, so that a
// new kind of the table never turns a refusal into a load.
struct UnreadKind {
    const char* extension;
    const char* format;  // Qt's writer of it
};
UnreadKind NotATableKind();

}  // namespace picture_test
