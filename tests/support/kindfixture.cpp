/*
 * Gathers each kind's fixture row into the cross-kind test tables. Rows are found by extension in
 * the fixed list KindFixtures() returns. OfEveryKind walks picture::PictureKinds() in its order,
 * looks up each kind's row and appends one vector field of it, so every table follows the order of
 * the table of kinds. A kind without a row adds a non-fatal test failure and contributes no cases.
 */
#include "support/kindfixture.h"

#include <gtest/gtest.h>

#include <array>

#include "picture/kinds.h"
#include "support/pictures.h"

namespace picture_test {

namespace {

// The pointer to member picks which field to copy, so the five table functions share this one
// loop.
template <class Row>
std::vector<Row> OfEveryKind(std::vector<Row> KindFixture::*field) {
    std::vector<Row> rows;
    for (const picture::PictureKind& kind : picture::PictureKinds()) {
        const KindFixture* fixture = FixtureOf(kind.extension);
        // A non-fatal check, so the remaining kinds are still gathered after one is missing.
        EXPECT_NE(fixture, nullptr) << "no fixture of " << kind.extension;
        if (!fixture) continue;
        const std::vector<Row>& own = fixture->*field;
        rows.insert(rows.end(), own.begin(), own.end());
    }
    return rows;
}

}  // namespace

QImage SamplePicture() {
    return testing_support::Solid(20, 20, qRgb(40, 90, 200));
}

std::span<const KindFixture* const> KindFixtures() {
    static const std::array<const KindFixture*, 4> rows = {&IcoKind(), &BmpKind(), &JpegKind(),
                                                           &GifKind()};
    return rows;
}

const KindFixture* FixtureOf(std::string_view extension) {
    for (const KindFixture* fixture : KindFixtures()) {
        if (extension == fixture->extension) return fixture;
    }
    return nullptr;
}

QByteArray Sample(const QString& extension) {
    const KindFixture* fixture = FixtureOf(extension.toStdString());
    return fixture ? fixture->sample() : QByteArray();
}

std::vector<BadFile> DamagedFilesOfEveryKind() {
    return OfEveryKind(&KindFixture::damaged);
}
std::vector<CutCase> CutsOfEveryKind() {
    return OfEveryKind(&KindFixture::cuts);
}
std::vector<DeclaredCase> DeclaredSizesOfEveryKind() {
    return OfEveryKind(&KindFixture::declared);
}
std::vector<BudgetCase> BudgetsOfEveryKind() {
    return OfEveryKind(&KindFixture::budgets);
}
std::vector<BadFile> DataOfEveryKind() {
    return OfEveryKind(&KindFixture::data);
}

const std::vector<BadFile>& BadFiles() {
    // Built on the first call and kept, so references into it stay valid for the whole run.
    static const std::vector<BadFile> files = DamagedFilesOfEveryKind();
    return files;
}

UnreadKind NotATableKind() {
    static constexpr UnreadKind kCandidates[] = {
        {"png", "png"}, {"ppm", "ppm"}, {"xbm", "xbm"}, {"xpm", "xpm"}};
    for (const UnreadKind& candidate : kCandidates) {
        if (!picture::FindPictureKind(QString::fromLatin1(candidate.extension))) return candidate;
    }
    // Falls back to the first candidate so the caller still gets a value after the recorded
    // failure.
    ADD_FAILURE() << "every kind of the list of unread kinds is read now: add another";
    return kCandidates[0];
}

}  // namespace picture_test
