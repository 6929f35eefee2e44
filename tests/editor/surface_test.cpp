/*
 * Tests for editor::Surface, a pixel canvas with drawing calls, clipping, a back colour with an
 * optional picture, an invert draw mode, a dirty rectangle and two listeners. Each test draws on a
 * small surface and turns it into rows of characters through Grid and kLegend, so each expectation
 * reads as a picture with row 0 first and column 0 leftmost. A new surface with no colour given
 * reads as all '.', i.e. white. Invert mode is checked by drawing the same figures twice and
 * expecting the pixels back. The change listener is expected to fire once per batch of changes,
 * again only after TakeDirty has taken the changed part.
 */
#include "editor/surface.h"

#include <gtest/gtest.h>

#include <QPointF>
#include <functional>
#include <random>

#include "support/grid.h"

using editor::ColorValue;
using editor::RGB;
using editor::Surface;
using testing_support::Grid;
using Rows = std::vector<std::string>;

namespace {

// The only colours the expected pictures use; Point compares against these packed values.
constexpr ColorValue W = RGB(255, 255, 255), K = RGB(0, 0, 0), R = RGB(255, 0, 0),
                     B = RGB(0, 0, 255);
// Grid writes the mapped character for each pixel colour, which keeps the expected rows short.
const std::map<ColorValue, char> kLegend{{W, '.'}, {K, '#'}, {R, 'r'}, {B, 'b'}};

Rows Pic(const Surface& s) {
    return Grid(s, kLegend);
}

TEST(Surface, SystemColoursResolveWhenDrawnAndPointAnswersRgb) {
    // The back colour is a system colour, yet Point answers its resolved RGB, both for the cleared
    // surface and for a pixel set with another system colour.
    Surface s(2, 1, editor::kInactiveTitleBar);
    EXPECT_EQ(s.Point(0, 0), RGB(191, 205, 219));
    s.PSet(1, 0, editor::kButtonFace);
    EXPECT_EQ(s.Point(1, 0), RGB(240, 240, 240));
    EXPECT_EQ(editor::ResolveRGB(editor::kButtonShadow), RGB(160, 160, 160));
    EXPECT_EQ(editor::ResolveRGB(editor::kWindow), RGB(255, 255, 255));
}

TEST(Surface, PointIsMinusOneOutsideAndPSetIsClipped) {
    // Positions are floored, not truncated: (0, -0.5) is outside and reads -1, and (1.9, 1.2)
    // below lands in pixel (1, 1).
    Surface s(3, 3);
    for (auto [x, y] : std::vector<std::pair<double, double>>{{-1, 0}, {0, -0.5}, {3, 0}, {0, 3}})
        EXPECT_EQ(s.Point(x, y), -1) << x << "," << y;
    s.PSet(-1, 1, K);
    s.PSet(3, 1, K);
    s.PSet(1.9, 1.2, R);  // a fractional position names the pixel it falls in
    EXPECT_EQ(Pic(s), (Rows{"...", ".r.", "..."}));
}

TEST(Surface, BackColorAndPictureMakeUpWhatClsRestores) {
    Surface s(3, 2);
    // A two-pixel picture, one opaque red and one fully transparent, so the test shows where the
    // picture covers the back colour and where it does not.
    QImage pic(2, 1, QImage::Format_ARGB32);
    pic.setPixel(0, 0, qRgba(255, 0, 0, 255));
    pic.setPixel(1, 0, qRgba(0, 0, 0, 0));  // transparent: the back colour shows through
    s.SetBackColor(B);
    EXPECT_EQ(Pic(s), (Rows{"bbb", "bbb"}));
    s.SetPicture(pic);
    EXPECT_EQ(Pic(s), (Rows{"rbb", "bbb"}));
    // This black pixel is drawn only to show that Cls removes drawing but keeps back colour plus
    // picture.
    s.PSet(2, 1, K);
    s.Cls();
    EXPECT_EQ(Pic(s), (Rows{"rbb", "bbb"}));
    s.SetBackColor(W);  // setting the colour clears, keeping the picture
    EXPECT_EQ(Pic(s), (Rows{"r..", "..."}));
    // An empty image removes the picture, so the next clear shows the back colour alone.
    s.SetPicture(QImage());
    EXPECT_EQ(Pic(s), (Rows{"...", "..."}));
}

// Resizing clears as Cls does, to the same size as well, and never reaches a copy taken before.
TEST(Surface, ResizeClearsAndLeavesEarlierCopiesAlone) {
    // Both the unchanged size and a swapped size are tried, each with and without an Image() copy
    // held across Resize and later drawing.
    for (const QSize to : {QSize(3, 2), QSize(2, 3)}) {
        for (const bool held : {false, true}) {
            Surface s(3, 2, B);
            s.PSet(0, 0, K);
            const QImage copy = held ? s.Image() : QImage();
            s.Resize(to.width(), to.height());
            EXPECT_EQ(QSize(s.Width(), s.Height()), to);
            EXPECT_EQ(Pic(s), (Rows(std::size_t(to.height()),
                                    std::string(std::size_t(to.width()), 'b'))))
                << to.width() << held;
            s.PSet(1, 1, R);
            if (held) {
                // The held copy still has the black pixel from before the resize and blue at
                // (1,1), although the surface now has red there.
                EXPECT_EQ(copy.pixel(0, 0), qRgb(0, 0, 0)) << to.width();
                EXPECT_EQ(copy.pixel(1, 1), qRgb(0, 0, 255)) << to.width();
            }
        }
    }
}

// Without a box the line includes both end pixels; with Outline or Filled the two points are
// opposite corners, swapped freely. A degenerate box is one pixel, and ends far outside still draw
// the part that falls inside.
TEST(Surface, LinesAndBoxesIncludeBothCornersInAnyOrder) {
    using Box = Surface::Box;
    struct Case {
        QPointF from, to;
        Box box = Box::None;
        Rows want;
    };
    const std::vector<Case> cases{
        {.from = {0, 0}, .to = {4, 2}, .want = {"#....", ".##..", "...##"}},
        {.from = {4, 2}, .to = {0, 0}, .want = {"#....", ".##..", "...##"}},
        {.from = {1, 0}, .to = {1, 2}, .want = {".#...", ".#...", ".#..."}},
        {.from = {3, 2}, .to = {0, 0}, .box = Box::Outline, .want = {"####.", "#..#.", "####."}},
        {.from = {1, 2}, .to = {3, 0}, .box = Box::Filled, .want = {".###.", ".###.", ".###."}},
        {.from = {2, 1}, .to = {2, 1}, .box = Box::Outline, .want = {".....", "..#..", "....."}},
        {.from = {-3, 1}, .to = {9, 1}, .want = {".....", "#####", "....."}},
    };
    // Every case starts from a fresh white 5×3 surface, so one case's pixels cannot leak into the
    // next.
    for (const auto& c : cases) {
        Surface s(5, 3);
        s.Line(c.from.x(), c.from.y(), c.to.x(), c.to.y(), K, c.box);
        EXPECT_EQ(Pic(s), c.want) << c.from.x() << "," << c.from.y() << "-" << c.to.x() << ","
                                  << c.to.y();
    }
}

using Path = std::vector<QPointF>;

// Each path is drawn once in copy mode against the expected picture and then twice in invert mode.
// Joints, crossings, repeated points and retraced legs must each land exactly once, e.g. "doubling
// back" covers (1,1) three times but inverts it once. A single point paints its floored pixel,
// (3.9, 2.2) giving (3, 2).
TEST(Surface, PolylineJoinsEachPointToTheNextAndDrawsEveryPixelOnce) {
    struct Case {
        const char* name;
        Path points;
        Rows want;
    };
    const std::vector<Case> cases{
        {"two points: a line", {{0, 0}, {4, 2}}, {"#....", ".##..", "...##"}},
        {"a corner", {{0, 0}, {4, 0}, {4, 2}}, {"#####", "....#", "....#"}},
        {"closed: back to the first point",
         {{0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}},
         {"#####", "#...#", "#####"}},
        {"a triangle", {{0, 2}, {2, 0}, {4, 2}, {0, 2}}, {"..#..", ".#.#.", "#####"}},
        {"crossing itself", {{0, 0}, {4, 2}, {4, 0}, {0, 2}}, {"#..##", ".##.#", "#..##"}},
        {"doubling back over itself",
         {{0, 1}, {4, 1}, {1, 1}, {1, 0}},
         {".#...", "#####", "....."}},
        {"a point repeated", {{2, 1}, {2, 1}, {3, 1}, {3, 1}}, {".....", "..##.", "....."}},
        {"one point", {{3.9, 2.2}}, {".....", ".....", "...#."}},
        {"no points", {}, {".....", ".....", "....."}},
        {"partly outside", {{-2, -1}, {6, 3}, {2, 9}}, {"#....", ".##..", "...##"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface copy(5, 3);
        copy.Polyline(c.points, K);
        EXPECT_EQ(Pic(copy), c.want);
        // Inverted, every pixel the path covers turns black once; a pixel drawn twice would stay
        // white. Again, and the surface is white again.
        Surface inverted(5, 3);
        // The colour passed below is red, but the inverted picture is expected in black, so the
        // colour plays no part when inverting.
        inverted.SetDrawMode(Surface::DrawMode::Invert);
        inverted.Polyline(c.points, R);
        EXPECT_EQ(Pic(inverted), c.want) << "inverted";
        inverted.Polyline(c.points, R);
        EXPECT_EQ(Pic(inverted), (Rows{".....", ".....", "....."})) << "inverted twice";
    }
}

// Each leg of a path covers what Line covers between its two points, in either direction.
TEST(Surface, EachLegOfAPolylineIsTheLineBetweenItsPoints) {
    // A fixed seed makes the 200 rounds the same on every run.
    std::mt19937 rng(19);
    // rng() % 40 gives 0..39; minus 4 and halved that is -2..17.5 in steps of a half, e.g. 3 gives
    // -0.5, so ends fall outside the 16×16 surface on both sides.
    auto coord = [&] { return double(int(rng() % 40) - 4) / 2; };  // halves, a little outside
    for (int round = 0; round < 200; ++round) {
        const QPointF a(coord(), coord()), b(coord(), coord());
        Surface line(16, 16), path(16, 16), back(16, 16);
        line.Line(a.x(), a.y(), b.x(), b.y(), K);
        path.Polyline(Path{a, b}, K);
        // Going a to b and back must add no pixels beyond the single line, so retracing is not
        // drawn twice and direction does not matter.
        back.Polyline(Path{b, a, b}, K);
        // ASSERT stops at the first failing round and reports its two points.
        ASSERT_EQ(Pic(path), Pic(line)) << a.x() << "," << a.y() << " " << b.x() << "," << b.y();
        ASSERT_EQ(Pic(back), Pic(line)) << a.x() << "," << a.y() << " " << b.x() << "," << b.y();
    }
}

TEST(Surface, CircleAspectPicksTheLongAxisAndFillsWhenSolid) {
    Surface s(9, 5);
    // With aspect 0.5 the radius is the horizontal one and the vertical radius is 4 × 0.5 = 2.
    s.Circle(4, 2, 4, K, 0.5);  // aspect below 1: 4 across, 2 down
    EXPECT_EQ(Pic(s), (Rows{"..#####..", ".#.....#.", "#.......#", ".#.....#.", "..#####.."}));

    Surface t(5, 9);
    t.SetFillStyle(Surface::FillStyle::Solid);
    t.SetFillColor(R);
    // With aspect 2 the radius is the vertical one and the horizontal radius is 4 / 2 = 2; the
    // fill colour fills the inside while the outline keeps the drawing colour.
    t.Circle(2, 4, 4, K, 2.0);  // aspect 2: 4 down, 2 across
    // The same shape as above, turned a quarter.
    EXPECT_EQ(Pic(t), (Rows{"..#..", ".#r#.", "#rrr#", "#rrr#", "#rrr#", "#rrr#", "#rrr#", ".#r#.",
                            "..#.."}));

    Surface u(5, 9);
    u.Circle(2, 4, 4, K, -2.0);  // the sign of the aspect does not matter
    // t is reused: back to transparent fill and cleared, so its outline-only circle can be
    // compared with u, whose default fill style also draws only the outline.
    t.SetFillStyle(Surface::FillStyle::Transparent);
    t.Cls();
    t.Circle(2, 4, 4, K, 2.0);
    EXPECT_EQ(Pic(u), Pic(t));
}

TEST(Surface, CircleOfRadiusZeroIsOnePixel) {
    Surface s(3, 3);
    s.Circle(1, 1, 0, K);
    EXPECT_EQ(Pic(s), (Rows{"...", ".#.", "..."}));
}

TEST(Surface, InvertedFiguresDrawnTwiceRestoreThePixels) {
    Surface s(16, 16);
    // Scattered coloured pixels make the check cover inverting colours other than white; pixel
    // (1,2) is not among them and stays white.
    for (int i = 0; i < 16; ++i) s.PSet(i, (i * 7) % 16, RGB(i * 9, 100, 200 - i));
    const QImage before = s.Image();
    QImage small(3, 1, QImage::Format_RGB32);
    small.fill(qRgb(0, 0, 0));  // its colours do not count when inverting
    s.SetDrawMode(Surface::DrawMode::Invert);
    auto figures = [&] {
        // Every figure is drawn with colour 0 in invert mode; only the pixels underneath decide
        // the result.
        s.Line(1, 2, 14, 9, 0);
        s.Line(3, 3, 3, 3, 0);
        s.Line(12, 1, 2, 13, 0, Surface::Box::Outline);
        s.Line(5, 5, 9, 7, 0, Surface::Box::Filled);
        s.Circle(8, 8, 6, 0, 0.4);
        s.Circle(8, 8, 0, 0, 1);
        s.PaintMagnified(small, 2);  // 6×2 at the top left
        // A path through repeated points that crosses itself and runs over its own legs.
        s.Polyline(Path{{2, 14}, {13, 3}, {13, 3}, {13, 14}, {2, 3}, {7, 8}, {2, 14}, {13, 3}}, 0);
    };
    figures();
    EXPECT_NE(s.Image(), before);
    // (1,2) is the first line's start and was white before the first pass.
    EXPECT_EQ(s.Point(1, 2), K) << "white inverted is black";
    figures();
    EXPECT_EQ(s.Image(), before);
}

TEST(Surface, FocusRectIsDottedAndDrawingItTwiceRestores) {
    Surface s(6, 5);
    // Corners are given as (right, bottom) then (left, top). The dots fall on border pixels whose
    // x + y is even, e.g. (5,1) and (0,2) but not (5,0).
    s.DrawFocusRect(5, 4, 0, 0);  // edges in any order
    EXPECT_EQ(Pic(s), (Rows{"#.#.#.", ".....#", "#.....", ".....#", "#.#.#."}));
    // The focus rectangle inverts, so drawing it again with the same corners gives back white.
    s.DrawFocusRect(5, 4, 0, 0);
    EXPECT_EQ(Pic(s), (Rows{"......", "......", "......", "......", "......"}));
}

// The third argument is the colour being replaced, and the fill colour is what is painted. The
// wall in column 2 keeps the fill from (0,3), and the blue pixel at (4,1) is not white, so it
// stays.
TEST(Surface, FloodFillTakesOnlyConnectedPixelsOfThatColour) {
    Surface s(6, 4);
    s.Line(2, 0, 2, 3, K);
    s.PSet(0, 3, R);
    s.PSet(4, 1, B);
    s.SetFillStyle(Surface::FillStyle::Solid);
    s.SetFillColor(R);
    EXPECT_TRUE(s.FloodFill(5, 0, W));
    EXPECT_EQ(Pic(s), (Rows{"..#rrr", "..#rbr", "..#rrr", "r.#rrr"}));
    EXPECT_FALSE(s.FloodFill(0, 0, K)) << "start pixel not of the given colour";
    // x = 6 is just past the right edge of a surface 6 wide, so the call reports failure and
    // paints nothing.
    EXPECT_FALSE(s.FloodFill(6, 0, W));
    EXPECT_EQ(Pic(s), (Rows{"..#rrr", "..#rbr", "..#rrr", "r.#rrr"}));
    s.SetFillColor(W);  // filling with the colour already there ends and changes nothing
    // The start pixel matches, so the call reports success even though the fill colour is already
    // there.
    EXPECT_TRUE(s.FloodFill(0, 0, W));
    EXPECT_EQ(Pic(s), (Rows{"..#rrr", "..#rbr", "..#rrr", "r.#rrr"}));
}

TEST(Surface, FloodFillResolvesSystemColours) {
    Surface s(2, 1, editor::kInactiveTitleBar);
    s.SetFillColor(editor::kButtonFace);
    // The colour to replace is given as a system colour and matched against pixels stored as
    // resolved RGB.
    EXPECT_TRUE(s.FloodFill(0, 0, editor::kInactiveTitleBar));
    EXPECT_EQ(s.Point(1, 0), RGB(240, 240, 240));
}

QImage Checker4() {
    // Red where x + y is even and black where it is odd, so any one-pixel shift of the source
    // changes the picture.
    QImage p(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) p.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(255, 0, 0));
    return p;
}

TEST(Surface, PaintPictureStretchesARegionNearestNeighbour) {
    Surface s(8, 4);
    // Arguments are destination x, y, width, height, then source x, y, width, height. Source
    // (1,1)–(2,2) is red, black / black, red; stretched 4 across and 2 down, each source pixel
    // becomes a 4×2 block.
    s.PaintPicture(Checker4(), 0, 0, 8, 4, 1, 1, 2, 2);  // 2×2 region to 8×4
    EXPECT_EQ(Pic(s), (Rows{"rrrr####", "rrrr####", "####rrrr", "####rrrr"}));
    Surface t(6, 6);
    // With no size or region the whole picture is copied at its own size, leaving a white border.
    t.PaintPicture(Checker4(), 1, 1);  // natural size
    EXPECT_EQ(Pic(t), (Rows{"......", ".r#r#.", ".#r#r.", ".r#r#.", ".#r#r.", "......"}));
}

TEST(Surface, PaintPictureRegionOutsideThePicturePaintsNothingThere) {
    Surface s(4, 4);
    s.SetBackColor(B);
    // A source square of side 4 starting one row above a 4×2 picture: band, picture, band.
    QImage pic(4, 2, QImage::Format_RGB32);
    pic.fill(qRgb(255, 0, 0));
    // Source rows -1 and 2 lie outside the 4×2 picture, so destination rows 0 and 3 keep the blue
    // back colour.
    s.PaintPicture(pic, 0, 0, 4, 4, 0, -1, 4, 4);
    EXPECT_EQ(Pic(s), (Rows{"bbbb", "rrrr", "rrrr", "bbbb"}));
}

TEST(Surface, PaintMagnifiedRepeatsEachPixelAndMarksEveryCell) {
    QImage pic(2, 2, QImage::Format_RGB32);
    pic.setPixel(0, 0, qRgb(255, 0, 0));
    pic.setPixel(1, 0, qRgb(255, 255, 255));
    pic.setPixel(0, 1, qRgb(255, 255, 255));
    pic.setPixel(1, 1, qRgb(255, 0, 0));
    // Any non-zero alpha counts as a mark, including the value 1 set below.
    QImage cell(3, 3, QImage::Format_Alpha8);  // marks "x..", "...", ".x."
    cell.fill(0);
    cell.scanLine(0)[0] = 255;
    cell.scanLine(2)[1] = 1;
    Surface s(5, 7, B);
    // Takes what the constructor left dirty, so the next take reports only the magnified paint.
    s.TakeDirty();
    s.PaintMagnified(pic, 3, cell, K);  // 6×6, clipped to the surface's width
    EXPECT_EQ(Pic(s), (Rows{"#rr#.", "rrr..", "r#r.#", "#..#r", "...rr", ".#.r#", "bbbbb"}));
    // The painted 6×6 square is clipped to the 5 columns that exist, and row 6 keeps its blue.
    EXPECT_EQ(s.TakeDirty(), QRect(0, 0, 5, 6));
    pic.setPixel(1, 1, qRgb(0, 0, 255));
    s.PaintMagnified(pic, 3, cell, K);
    EXPECT_EQ(Pic(s), (Rows{"#rr#.", "rrr..", "r#r.#", "#..#b", "...bb", ".#.b#", "bbbbb"}));
    // Only pixel (1,1) changed, so only its 3×3 block at (3,3) differs, and clipped to x = 3..4 it
    // covers 2 × 3 pixels.
    EXPECT_EQ(s.TakeDirty(), QRect(3, 3, 2, 3)) << "only the pixels that changed";
    // Scale 2 with no marks overwrites the top-left 4×4 and leaves the rest from the earlier
    // paint.
    s.PaintMagnified(pic, 2);  // no marks
    EXPECT_EQ(Pic(s), (Rows{"rr...", "rr...", "..bb#", "..bbb", "...bb", ".#.b#", "bbbbb"}));
}

TEST(Surface, RefreshNotifiesWhoeverShowsTheSurface) {
    Surface s(1, 1);
    int calls = 0;
    // Drawing does not call the refresh listener; only Refresh does.
    s.SetRefreshListener([&] { ++calls; });
    s.PSet(0, 0, K);
    EXPECT_EQ(calls, 0);
    s.Refresh();
    EXPECT_EQ(calls, 1);
}

}  // namespace

namespace {

TEST(Surface, DirtyRectCoversExactlyThePixelsThatChanged) {
    Surface s(10, 10);
    s.TakeDirty();
    // TakeDirty resets the rectangle, so a second take straight after is empty.
    EXPECT_TRUE(s.TakeDirty().isEmpty());
    s.PSet(3, 4, K);
    // Painting white over white is no change, so only the black pixel is dirty.
    s.Line(1, 7, 5, 7, W);  // already white: nothing changes
    EXPECT_EQ(s.TakeDirty(), QRect(3, 4, 1, 1));
    s.Line(0, 0, 9, 9, K, Surface::Box::Filled);
    s.Line(2, 2, 6, 2, W);
    // Changes since the last take are joined into one bounding rectangle, here the whole filled
    // box.
    EXPECT_EQ(s.TakeDirty(), QRect(0, 0, 10, 10));
    s.Line(0, 5, 9, 5, K);
    s.Line(0, 6, 9, 6, W);
    EXPECT_EQ(s.TakeDirty(), QRect(0, 6, 10, 1)) << "row 5 was black already";
    s.Cls();
    EXPECT_EQ(s.TakeDirty(), QRect(0, 0, 10, 10));
    s.SetDrawMode(Surface::DrawMode::Invert);
    s.Line(2, 2, 3, 2, 0);
    // The inverted line (2,2)–(3,2) changes exactly its two pixels.
    EXPECT_EQ(s.TakeDirty(), QRect(2, 2, 2, 1));
    s.Polyline(Path{{5, 8}, {7, 8}, {7, 9}, {5, 8}}, 0);
    // The closed path from (5,8) through (7,8) and (7,9) is bounded by x 5..7 and y 8..9.
    EXPECT_EQ(s.TakeDirty(), QRect(5, 8, 3, 2));
}

}  // namespace

namespace {

// Every way of changing the pixels, each as the user's operations use it.
struct Change {
    // Printed with failures to tell which change broke.
    const char* name;
    // Applies one change to a fresh white 8×8 surface, setting any mode or fill it needs first.
    std::function<void(Surface&)> apply;
};

std::vector<Change> EveryChange() {
    // A 2×2 red picture, captured by value in the picture lambdas below.
    QImage red(2, 2, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    return {
        {"PSet", [](Surface& s) { s.PSet(2, 3, K); }},
        {"Line", [](Surface& s) { s.Line(0, 0, 5, 3, K); }},
        {"Line B", [](Surface& s) { s.Line(1, 1, 4, 4, K, Surface::Box::Outline); }},
        {"Line BF", [](Surface& s) { s.Line(1, 1, 4, 4, K, Surface::Box::Filled); }},
        {"Polyline",
         [](Surface& s) {
             s.Polyline(Path{{1, 1}, {6, 3}, {2, 6}}, K);
         }},
        {"inverted Line",
         [](Surface& s) {
             s.SetDrawMode(Surface::DrawMode::Invert);
             s.Line(0, 2, 7, 2, 0);
         }},
        {"Circle", [](Surface& s) { s.Circle(4, 4, 2, K); }},
        {"filled Circle",
         [](Surface& s) {
             s.SetFillStyle(Surface::FillStyle::Solid);
             s.SetFillColor(R);
             s.Circle(4, 4, 2, K);
         }},
        {"PaintPicture", [red](Surface& s) { s.PaintPicture(red, 1, 1, 4, 4); }},
        {"smooth PaintPicture",
         [red](Surface& s) {
             s.PaintPicture(red, 1, 1, 4, 4, 0, 0, -1, -1, Surface::Resampling::Smooth);
         }},
        {"PaintMagnified", [red](Surface& s) { s.PaintMagnified(red, 3); }},
        {"PaintMagnified marks",
         [](Surface& s) {
             QImage cell(2, 2, QImage::Format_Alpha8);
             cell.fill(0);
             cell.scanLine(1)[1] = 255;
             QImage white(4, 4, QImage::Format_RGB32);
             white.fill(qRgb(255, 255, 255));
             s.PaintMagnified(white, 2, cell, K);
         }},
        {"FloodFill",
         [](Surface& s) {
             s.SetFillColor(B);
             s.FloodFill(0, 0, W);
         }},
        {"DrawFocusRect", [](Surface& s) { s.DrawFocusRect(1, 1, 6, 6); }},
        {"Cls", [](Surface& s) { s.Cls(); }},
        {"SetBackColor", [](Surface& s) { s.SetBackColor(R); }},
        {"SetPicture", [red](Surface& s) { s.SetPicture(red); }},
        {"SetPicture empty", [](Surface& s) { s.SetPicture(QImage()); }},
    };
}

TEST(Surface, EveryChangeTellsWhoeverShowsItWithoutARefresh) {
    for (const Change& change : EveryChange()) {
        Surface s(8, 8);
        int calls = 0;
        s.SetChangeListener([&] { ++calls; });
        // Clears what the constructor left dirty, so the first change below is the one that must
        // call the listener.
        s.TakeDirty();
        change.apply(s);
        EXPECT_EQ(calls, 1) << change.name;
        // Once told, further changes wait for the changed part to be taken.
        s.PSet(0, 7, K);
        s.PSet(7, 0, R);
        EXPECT_EQ(calls, 1) << change.name;
        // The two corner PSets alone stretch the dirty rectangle over the whole 8×8 surface.
        EXPECT_EQ(s.TakeDirty(), QRect(0, 0, 8, 8)) << change.name;
        change.apply(s);
        s.PSet(7, 7, K);
        // Taking the dirty part rearms the listener, so the changes after it call it exactly once
        // more.
        EXPECT_EQ(calls, 2) << change.name << ": told again after the changes were taken";
    }
}

TEST(Surface, WhatChangesNoPixelTellsNobody) {
    // Each entry leaves every pixel as it was, whether drawn in the same colour, wholly outside,
    // empty or refused by FloodFill, so no change is reported.
    const std::vector<Change> unchanged{
        {"PSet of the colour there", [](Surface& s) { s.PSet(1, 1, W); }},
        {"PSet outside", [](Surface& s) { s.PSet(-1, 9, K); }},
        {"Line outside", [](Surface& s) { s.Line(-5, -1, 20, -1, K); }},
        {"Polyline outside",
         [](Surface& s) {
             s.Polyline(Path{{-5, -1}, {20, -1}, {9, -3}}, K);
         }},
        {"Polyline of no points", [](Surface& s) { s.Polyline(Path{}, K); }},
        {"FloodFill of another colour", [](Surface& s) { s.FloodFill(0, 0, K); }},
        {"PaintMagnified of what is there",
         [](Surface& s) {
             QImage white(3, 3, QImage::Format_RGB32);
             white.fill(qRgb(255, 255, 255));
             s.PaintMagnified(white, 3);
         }},
        {"Refresh", [](Surface& s) { s.Refresh(); }},
    };
    for (const Change& change : unchanged) {
        Surface s(8, 8);
        int calls = 0;
        s.SetChangeListener([&] { ++calls; });
        s.TakeDirty();
        change.apply(s);
        EXPECT_EQ(calls, 0) << change.name;
    }
}

}  // namespace
