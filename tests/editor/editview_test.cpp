/*
 * Tests the edit view's repaint and grid against exact pixels and against two reference painters
 * kept here, one drawing box by box and one drawing all 64 grid lines. The view is 384×384 pixels:
 * 32×32 canvas cells of 12 pixels each. Most tests run two editors side by side and give them
 * identical steps. Each random step draws one seed and copies it into a fresh generator per
 * editor, so both see the same numbers. Besides pixels, the tests compare what the view reports
 * changed (TakeDirty) and how often its change listener fires.
 */
#include "editor/editview.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "editor/tools.h"

using editor::ColorValue;
using editor::IcoEditor;
using editor::RGB;

namespace {

// The colour the grid lines must show on the view. RandomCanvas and the brush steps also use it,
// so cells that match the grid occur.
constexpr ColorValue kGrid = RGB(240, 240, 240);

TEST(SnapCell, RoundsDownToTheCellOrigin) {
    struct Row {
        double x;
        int cell;
    };
    // Cells snap by flooring to a multiple of 12, negatives included. For example, 200.5 / 12 =
    // 16.7 floors to 16, giving 192. -0.1 floors to cell -1, giving -12, so rounding toward zero
    // would fail those rows.
    const std::vector<Row> rows{{0, 0},     {11.9, 0},   {12, 12},    {200.5, 192},
                                {383, 372}, {384, 384},  {395, 384},  {-1, -12},
                                {-12, -12}, {-0.1, -12}, {-12.5, -24}};
    for (const auto& r : rows) {
        // A fresh editor per row, and the same value for x and y, so one table checks both axes
        // with nothing carried over.
        IcoEditor ed;
        editor::SnapCell(ed, r.x, r.x);
        EXPECT_EQ(ed.CellX, r.cell) << r.x;
        EXPECT_EQ(ed.CellY, r.cell) << r.x;
    }
}

TEST(RedrawEdit, ShowsExactlyTheCanvasWithTheGridOnTop) {
    IcoEditor ed;
    // Every cell gets its own colour, so a cell drawn one cell off shows up as a wrong pixel.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ed.picTarget.PSet(x, y, RGB(x * 8, y * 8, 77));
    editor::RedrawEdit(ed);
    for (int vy = 0; vy < 384; ++vy) {
        for (int vx = 0; vx < 384; ++vx) {
            // Lines lie at every multiple of 12 from 0 to 372 on each axis. The last pixel, 383,
            // is inside the far cells.
            const bool line = vx % 12 == 0 || vy % 12 == 0;
            // vx / 12 maps a view pixel to its canvas cell. For example, vx = 25 is cell 2, whose
            // red is 16.
            const auto want = line ? kGrid : RGB(vx / 12 * 8, vy / 12 * 8, 77);
            ASSERT_EQ(ed.picEdit.Point(vx, vy), want) << vx << "," << vy;
        }
    }
}

// The repaint as first written, kept as the reference: 1,024 boxes of 13×13 pixels (each
// reaching over the next cell's first row and column), then the grid's 64 lines over them.
void ReferenceRedrawEdit(IcoEditor& ed) {
    // Copy mode first, since a preview may have left the view in invert mode.
    ed.picEdit.SetDrawMode(editor::Surface::DrawMode::Copy);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ed.picEdit.Line(12 * x, 12 * y, 12 * x + 12, 12 * y + 12,
                            ColorValue(ed.picTarget.Point(x, y)), editor::Surface::Box::Filled);
    for (int i = 0; i < 32; ++i) ed.picEdit.Line(0, 12 * i, 384, 12 * i, editor::kButtonFace);
    for (int i = 0; i < 32; ++i) ed.picEdit.Line(12 * i, 0, 12 * i, 384, editor::kButtonFace);
    ed.picEdit.Refresh();
}

// A canvas of random pixels, drawn mostly from colours that matter to the view (the grid's,
// the key colour, white, black) so that cells equal to the grid or to their neighbours occur.
void RandomCanvas(IcoEditor& ed, std::mt19937& rng) {
    const ColorValue kinds[] = {kGrid, RGB(191, 205, 219), RGB(255, 255, 255), RGB(0, 0, 0)};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Half the picks are one of the four named colours, the rest a random 24-bit colour.
            const unsigned pick = rng() % 8;
            ed.picTarget.PSet(x, y, pick < 4 ? kinds[pick] : ColorValue(rng() & 0xffffff));
        }
    }
}

// One editor repainted by RedrawEdit and one by the reference, always given the same steps.
struct Pair {
    // The editor painted by RedrawEdit and the one painted by the reference.
    IcoEditor fast, slow;
    void Both(const std::function<void(IcoEditor&)>& step) {
        step(fast);
        step(slow);
    }
    void Redraw() {
        editor::RedrawEdit(fast);
        ReferenceRedrawEdit(slow);
    }
};

double Coord(std::mt19937& rng) {
    // rng() % 800 / 2 gives 0 to 399.5 in halves. Less 8, that is -8 to 391.5, just past both
    // sides of the view.
    return double(rng() % 800) / 2 - 8;  // halves included, a little outside the view too
}

TEST(RedrawEdit, PaintsTheSamePixelsAsTheBoxByBoxRepaint) {
    // What the view shows before the repaint: the repaint must not depend on it.
    struct Before {
        const char* name;
        std::function<void(Pair&, std::mt19937&)> apply;
    };
    const std::vector<Before> befores{
        {"the start-up view", [](Pair&, std::mt19937&) {}},
        {"an earlier repaint of another canvas",
         [](Pair& p, std::mt19937& rng) {
             // One seed drawn here and copied for each editor, so both canvases come out equal.
             const unsigned seed = rng();
             p.Both([&](IcoEditor& ed) {
                 std::mt19937 same(seed);
                 RandomCanvas(ed, same);
             });
             p.Redraw();
         }},
        {"a line preview, leaving invert mode on",
         [](Pair& p, std::mt19937& rng) {
             p.Redraw();
             const double x1 = Coord(rng), y1 = Coord(rng), x2 = Coord(rng), y2 = Coord(rng);
             p.Both([&](IcoEditor& ed) {
                 // An inverted preview drawn twice restores the pixels under it. The loop below
                 // relies on that.
                 editor::Inverted<editor::StraightLine>(ed.picEdit, {x1, y1}, {x2, y2}, 0);
             });
         }},
        {"a focus-rectangle preview",
         [](Pair& p, std::mt19937& rng) {
             p.Redraw();
             const double l = Coord(rng), t = Coord(rng), r = Coord(rng), b = Coord(rng);
             p.Both([&](IcoEditor& ed) { editor::FocusRect(ed.picEdit, {l, t}, {r, b}, 0); });
         }},
        {"painted cells and a different background",
         [](Pair& p, std::mt19937& rng) {
             const int x = int(rng() % 32) * 12, y = int(rng() % 32) * 12;
             p.Both([&](IcoEditor& ed) {
                 ed.picEdit.SetBackColor(RGB(10, 20, 30));
                 ed.picEdit.Line(x, y, x + 12, y + 12, RGB(1, 2, 3), editor::Surface::Box::Filled);
             });
         }},
    };
    // A fixed seed, so a failing round repeats.
    std::mt19937 rng(16);
    for (const Before& before : befores) {
        for (int round = 0; round < 8; ++round) {
            Pair p;
            before.apply(p, rng);
            // Both views must agree before the repaint, so any later difference is the repaint's
            // own.
            ASSERT_EQ(p.fast.picEdit.Image(), p.slow.picEdit.Image()) << before.name;
            const unsigned seed = rng();
            p.Both([&](IcoEditor& ed) {
                std::mt19937 same(seed);
                RandomCanvas(ed, same);
            });
            p.Redraw();
            ASSERT_EQ(p.fast.picEdit.Image(), p.slow.picEdit.Image())
                << "over " << before.name << ", round " << round;
            // The repaint must leave copy mode on, even when a preview left invert mode.
            ASSERT_EQ(p.fast.picEdit.GetDrawMode(), editor::Surface::DrawMode::Copy);

            // Previews drawn over the repainted view, and erased by drawing them again.
            const QImage shown = p.fast.picEdit.Image();
            // The same four coordinates serve the line preview and the focus rectangle.
            const double x1 = Coord(rng), y1 = Coord(rng), x2 = Coord(rng), y2 = Coord(rng);
            p.Both([&](IcoEditor& ed) {
                editor::Inverted<editor::StraightLine>(ed.picEdit, {x1, y1}, {x2, y2}, 0);
            });
            ASSERT_EQ(p.fast.picEdit.Image(), p.slow.picEdit.Image()) << before.name;
            // The second drawing erases the line preview, leaving the repainted view for the focus
            // rectangle.
            p.Both([&](IcoEditor& ed) {
                editor::Inverted<editor::StraightLine>(ed.picEdit, {x1, y1}, {x2, y2}, 0);
            });
            p.Both([&](IcoEditor& ed) { editor::FocusRect(ed.picEdit, {x1, y1}, {x2, y2}, 0); });
            ASSERT_EQ(p.fast.picEdit.Image(), p.slow.picEdit.Image()) << before.name;
            // Erasing the focus rectangle must bring back exactly the view the repaint left.
            p.Both([&](IcoEditor& ed) { editor::FocusRect(ed.picEdit, {x1, y1}, {x2, y2}, 0); });
            ASSERT_EQ(p.fast.picEdit.Image(), shown) << before.name;
        }
    }
}

TEST(RedrawEdit, TellsTheViewOfExactlyThePixelsItChanged) {
    std::mt19937 rng(7);
    for (int round = 0; round < 10; ++round) {
        IcoEditor ed;
        RandomCanvas(ed, rng);
        editor::RedrawEdit(ed);
        // A few cells changed on the canvas (as by a line or an undo), one of them perhaps not
        // at all.
        for (int k = 0; k < 3; ++k) {
            // Two picks may hit the same cell, and a new colour may equal the old one. So the
            // changed area may be empty.
            const int x = int(rng() % 32), y = int(rng() % 32);
            ed.picTarget.PSet(x, y, ColorValue(rng() & 0xffffff));
        }
        const QImage before = ed.picEdit.Image();
        int told = 0;
        ed.picEdit.SetChangeListener([&] { ++told; });
        // Discards the dirty area from the first repaint, so the next call reports only the
        // second.
        ed.picEdit.TakeDirty();
        editor::RedrawEdit(ed);
        const QImage after = ed.picEdit.Image();
        QRect changed;
        for (int y = 0; y < 384; ++y)
            for (int x = 0; x < 384; ++x)
                if (before.pixel(x, y) != after.pixel(x, y)) changed |= QRect(x, y, 1, 1);
        EXPECT_EQ(ed.picEdit.TakeDirty(), changed) << round;
        // The listener fires once for a repaint that changed pixels, and not at all otherwise.
        EXPECT_EQ(told, changed.isEmpty() ? 0 : 1) << round;
    }
}

// A second repaint of the same canvas must neither notify nor leave a dirty area.
TEST(RedrawEdit, OfAnUnchangedCanvasChangesNothingTheViewMustRepaint) {
    IcoEditor ed;
    std::mt19937 rng(3);
    RandomCanvas(ed, rng);
    editor::RedrawEdit(ed);
    int told = 0;
    ed.picEdit.SetChangeListener([&] { ++told; });
    ed.picEdit.TakeDirty();
    editor::RedrawEdit(ed);
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(ed.picEdit.TakeDirty().isEmpty());
}

TEST(DrawGrid, LastLineIsAt372AndNoneAlongTheFarEdges) {
    IcoEditor ed;
    ed.picEdit.SetBackColor(RGB(0, 0, 0));
    editor::DrawGrid(ed);
    // Pixel 372 is the last line. 383 lies inside cell 31 and 373,373 inside cell (31, 31), so
    // both keep the black background.
    EXPECT_EQ(ed.picEdit.Point(372, 100), kGrid);
    EXPECT_EQ(ed.picEdit.Point(100, 372), kGrid);
    // The vertical line at x = 0 runs the full height, down to pixel 383.
    EXPECT_EQ(ed.picEdit.Point(0, 383), kGrid);
    EXPECT_EQ(ed.picEdit.Point(383, 100), RGB(0, 0, 0));
    EXPECT_EQ(ed.picEdit.Point(100, 383), RGB(0, 0, 0));
    EXPECT_EQ(ed.picEdit.Point(373, 373), RGB(0, 0, 0));
}

}  // namespace

namespace {

// The grid as first written, kept as the reference: its 64 lines drawn over whatever is there.
void ReferenceDrawGrid(IcoEditor& ed) {
    // All 64 lines drawn over whatever the view holds, with no skipping.
    for (int i = 0; i < 32; ++i) ed.picEdit.Line(0, 12 * i, 384, 12 * i, editor::kButtonFace);
    for (int i = 0; i < 32; ++i) ed.picEdit.Line(12 * i, 0, 12 * i, 384, editor::kButtonFace);
    ed.picEdit.Refresh();
}

// DrawGrid draws only where the grid was painted over: the view, the part it reports changed and
// the draw mode must be what drawing all 64 lines gives, whatever was on the view before.
TEST(DrawGrid, GivesTheSameViewAndChangeAsDrawingAllItsLines) {
    struct Before {
        const char* name;
        std::function<void(IcoEditor&, unsigned seed)> apply;
    };
    // The brush is placed at a cell's origin pixel.
    auto brush = [](IcoEditor& ed, int cx, int cy, ColorValue c) {
        editor::DrawBrush(ed, 12 * cx, 12 * cy, c, editor::kPlus);
    };
    const std::vector<Before> befores{
        {"the start-up view", [](IcoEditor&, unsigned) {}},
        {"the grid already whole", [](IcoEditor& ed, unsigned) { ReferenceDrawGrid(ed); }},
        {"a view of another colour",
         [](IcoEditor& ed, unsigned seed) {
             ed.picEdit.SetBackColor(ColorValue(seed & 0xffffff));
         }},
        {"a view of the grid's colour",
         [](IcoEditor& ed, unsigned) { ed.picEdit.SetBackColor(kGrid); }},
        {"a view of one colour but one pixel",
         [](IcoEditor& ed, unsigned seed) {
             ed.picEdit.SetBackColor(RGB(0, 0, 0));
             // One seed gives a position anywhere in the view: its remainder is x, and the next
             // base-384 digit is y.
             ed.picEdit.PSet(seed % 384, seed / 384 % 384, RGB(1, 0, 0));
         }},
        {"a brushed cell",
         [brush](IcoEditor& ed, unsigned seed) {
             ReferenceDrawGrid(ed);
             brush(ed, int(seed % 32), int(seed / 32 % 32), RGB(255, 0, 0));
         }},
        {"brushed cells at the far edges",
         [brush](IcoEditor& ed, unsigned) {
             ReferenceDrawGrid(ed);
             brush(ed, 31, 31, RGB(0, 0, 0));
             brush(ed, 0, 31, RGB(0, 0, 255));
             brush(ed, 31, 0, RGB(0, 255, 0));
         }},
        {"a brushed cell of the grid's own colour",
         [brush](IcoEditor& ed, unsigned seed) {
             ReferenceDrawGrid(ed);
             brush(ed, int(seed % 32), int(seed / 32 % 32), kGrid);
         }},
        {"a repainted random canvas",
         [](IcoEditor& ed, unsigned seed) {
             std::mt19937 rng(seed);
             RandomCanvas(ed, rng);
             editor::RedrawEdit(ed);
         }},
        {"random pixels anywhere, the grid's colour among them",
         [](IcoEditor& ed, unsigned seed) {
             std::mt19937 rng(seed);
             for (int k = 0; k < 4000; ++k)
                 ed.picEdit.PSet(rng() % 384, rng() % 384, rng() % 3 ? kGrid : rng() & 0xffffff);
         }},
        {"a focus-rectangle preview over the grid",
         [](IcoEditor& ed, unsigned seed) {
             ReferenceDrawGrid(ed);
             std::mt19937 rng(seed);
             editor::FocusRect(ed.picEdit, {Coord(rng), Coord(rng)}, {Coord(rng), Coord(rng)}, 0);
         }},
        {"a line preview, leaving invert mode on",
         [](IcoEditor& ed, unsigned seed) {
             ReferenceDrawGrid(ed);
             std::mt19937 rng(seed);
             editor::Inverted<editor::StraightLine>(ed.picEdit, {Coord(rng), Coord(rng)},
                                                    {Coord(rng), Coord(rng)}, 0);
         }},
    };
    std::mt19937 rng(22);
    for (const Before& before : befores) {
        for (int round = 0; round < 6; ++round) {
            const unsigned seed = rng();
            IcoEditor fast, slow;
            int toldFast = 0, toldSlow = 0;
            // Each editor gets its own counter. The listener captures the counter's pointer by
            // value, so it stays valid after the loop.
            for (auto [ed, told] : {std::pair{&fast, &toldFast}, std::pair{&slow, &toldSlow}}) {
                before.apply(*ed, seed);
                ed->picEdit.TakeDirty();
                ed->picEdit.SetChangeListener([t = told] { ++*t; });
            }
            // A copy held elsewhere (as by a test or a snapshot): the first pixel drawn gives the
            // view pixels of its own.
            const QImage held = fast.picEdit.Image();
            editor::DrawGrid(fast);
            ReferenceDrawGrid(slow);
            ASSERT_EQ(fast.picEdit.Image(), slow.picEdit.Image()) << before.name << " " << round;
            // The dirty area and notification count must match too, not just the pixels.
            EXPECT_EQ(fast.picEdit.TakeDirty(), slow.picEdit.TakeDirty()) << before.name;
            EXPECT_EQ(toldFast, toldSlow) << before.name;
            // The grid must leave the same draw mode as the reference, including after an invert
            // preview.
            EXPECT_EQ(fast.picEdit.GetDrawMode(), slow.picEdit.GetDrawMode()) << before.name;
        }
    }
}

// DrawGrid looks again only where something was drawn since the grid was last whole. Over any
// run of strokes, previews (one left in invert mode among them), repaints and grids, each grid
// must still give what drawing all 64 lines gives.
TEST(DrawGrid, StaysWholeOverAnyRunOfDrawing) {
    struct Step {
        const char* name;
        std::function<void(IcoEditor&, std::mt19937&)> apply;
    };
    // 12 × (0…33) − 12 gives cell origins from -12 to 384, one cell past each side of the view.
    auto cell = [](std::mt19937& rng) { return double(12 * int(rng() % 34) - 12); };
    auto colour = [](std::mt19937& rng) {
        const ColorValue kinds[] = {kGrid, RGB(0, 0, 0), RGB(255, 255, 255)};
        // Three picks in four take a named colour, the rest a random one.
        return rng() % 4 ? kinds[rng() % 3] : ColorValue(rng() & 0xffffff);
    };
    const std::vector<Step> steps{
        {"brush ", [&](IcoEditor& ed, std::mt19937& rng) {
             const double x = cell(rng), y = cell(rng);
             // Both brush shapes are tried, each with an even chance.
             if (rng() % 2) editor::DrawBrush(ed, x, y, colour(rng), editor::kPlus);
             else editor::DrawBrush(ed, x, y, colour(rng), editor::kOneCell);
         }},
        {"pixel ", [&](IcoEditor& ed, std::mt19937& rng) {
             ed.picEdit.PSet(Coord(rng), Coord(rng), colour(rng));
         }},
        {"line-preview ", [](IcoEditor& ed, std::mt19937& rng) {
             const double x1 = Coord(rng), y1 = Coord(rng), x2 = Coord(rng), y2 = Coord(rng);
             editor::Inverted<editor::StraightLine>(ed.picEdit, {x1, y1}, {x2, y2}, 0);
         }},
        {"focus-preview ", [](IcoEditor& ed, std::mt19937& rng) {
             const double l = Coord(rng), t = Coord(rng), r = Coord(rng), b = Coord(rng);
             editor::FocusRect(ed.picEdit, {l, t}, {r, b}, 0);
         }},
        {"canvas-and-repaint ", [&](IcoEditor& ed, std::mt19937& rng) {
             ed.picTarget.PSet(rng() % 32, rng() % 32, colour(rng));
             // A canvas change followed by a repaint, as an undo or a finished stroke does.
             editor::RedrawEdit(ed);
         }},
        {"grid ", [](IcoEditor&, std::mt19937&) {}},  // DrawGrid below, as the others are
    };
    // A fixed seed for the runs, so a failing trail can be replayed.
    std::mt19937 pick(2212);
    for (int run = 0; run < 60; ++run) {
        IcoEditor fast, slow;
        editor::DrawGrid(fast);
        ReferenceDrawGrid(slow);
        std::string trail;
        for (int k = 0; k < 24; ++k) {
            const Step& step = steps[pick() % steps.size()];
            const unsigned seed = pick();
            for (IcoEditor* ed : {&fast, &slow}) {
                std::mt19937 same(seed);
                step.apply(*ed, same);
                // Dirt from the step itself is taken away, so the dirty area compared after a grid
                // is the grid's alone.
                ed->picEdit.TakeDirty();
            }
            // The trail of step names appears in failure messages to show the run that broke.
            trail += step.name;
            // Every other step is followed by a grid, as a stroke's are.
            if (k % 2 || std::string(step.name) == "grid ") {
                editor::DrawGrid(fast);
                ReferenceDrawGrid(slow);
                ASSERT_EQ(fast.picEdit.Image(), slow.picEdit.Image()) << run << ": " << trail;
                ASSERT_EQ(fast.picEdit.TakeDirty(), slow.picEdit.TakeDirty()) << trail;
                trail += "| ";
            }
        }
    }
}

}  // namespace
