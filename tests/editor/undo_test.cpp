#include "editor/undo.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

using editor::IcoEditor;
using editor::RGB;
using editor::UndoHistory;

namespace {

constexpr int kMaxCount = 32767;

// Paints stroke number n: one pixel whose place and colour no other stroke of a test shares,
// so that every snapshot differs from every other.
void Stroke(IcoEditor& ed, int n) {
    ed.picTarget.PSet(n % 32, (n / 32) % 32, RGB(n & 255, (n >> 8) & 255, 1 + (n >> 16)));
}

// True when every cell of the edit view shows its canvas pixel.
bool ViewShowsCanvas(const IcoEditor& ed) {
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (ed.picEdit.Point(12 * x + 6, 12 * y + 6) != ed.picTarget.Point(x, y)) return false;
    return true;
}

TEST(UndoSlots, SlotZeroAloneWithAnEmptyPictureAtStartAndAfterReset) {
    IcoEditor fresh;
    IcoEditor reset;
    for (int i = 0; i < 3; ++i) Stroke(reset, i), editor::PushUndo(reset);
    editor::ResetUndo(reset);
    for (const IcoEditor* ed : {&fresh, &reset}) {
        EXPECT_EQ(ed->UndoCount, 0);
        EXPECT_EQ(ed->picUndo.Size(), 1);
        const std::optional<QImage> slot0 = ed->picUndo.Picture(0);
        ASSERT_TRUE(slot0.has_value());
        EXPECT_TRUE(slot0->isNull());
        EXPECT_FALSE(ed->picUndo.Exists(1));
    }
}

TEST(UndoSlots, PushesFillSlotsInOrderAndPopsRestoreAndRemoveThemKeepingSlotZero) {
    IcoEditor ed;
    std::vector<QImage> canvases;
    for (int i = 0; i < 3; ++i) {
        canvases.push_back(ed.picTarget.Image());
        editor::PushUndo(ed);
        Stroke(ed, i);
    }
    EXPECT_EQ(ed.UndoCount, 3);
    ASSERT_EQ(ed.picUndo.Size(), 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(ed.picUndo.Picture(k), canvases[std::size_t(k)]) << k;

    for (int k = 2; k >= 0; --k) {
        editor::PopUndo(ed);
        EXPECT_EQ(ed.UndoCount, k);
        EXPECT_EQ(ed.picTarget.Image(), canvases[std::size_t(k)]) << k;
        EXPECT_TRUE(ViewShowsCanvas(ed)) << k;
        EXPECT_EQ(ed.picUndo.Size(), std::max(k, 1)) << k;
    }
    // Slot 0 cannot be removed: it keeps the first snapshot until the next push overwrites it.
    EXPECT_EQ(ed.picUndo.Picture(0), canvases[0]);
    Stroke(ed, 7);
    editor::PushUndo(ed);
    EXPECT_EQ(ed.picUndo.Picture(0), ed.picTarget.Image());
    EXPECT_EQ(ed.picUndo.Size(), 1);
}

TEST(UndoSlots, APopLeavesTheSnapshotAsTheCanvasBackgroundSoClsShowsItAgain) {
    IcoEditor ed;
    Stroke(ed, 1);
    const QImage snapshot = ed.picTarget.Image();
    editor::PushUndo(ed);
    Stroke(ed, 2);
    editor::PopUndo(ed);
    ASSERT_EQ(ed.picTarget.Image(), snapshot);
    Stroke(ed, 3);
    ed.picTarget.Cls();
    EXPECT_EQ(ed.picTarget.Image(), snapshot);
}

TEST(UndoSlots, PopWithAnEmptyHistoryNeitherRestoresNorRepaints) {
    IcoEditor fresh;
    IcoEditor emptied;
    editor::PushUndo(emptied);
    editor::PopUndo(emptied);
    for (IcoEditor* ed : {&fresh, &emptied}) {
        // Drawn on the canvas only: a repaint of the view would show it.
        Stroke(*ed, 5);
        const QImage canvas = ed->picTarget.Image(), view = ed->picEdit.Image();
        editor::PopUndo(*ed);
        EXPECT_EQ(ed->UndoCount, 0);
        EXPECT_EQ(ed->picTarget.Image(), canvas);
        EXPECT_EQ(ed->picEdit.Image(), view);
    }
}

TEST(UndoSlots, AtTheLimitTheCountStopsAndFurtherPushesReuseOneSlotThatIsNeverRestored) {
    IcoEditor ed;
    std::vector<QImage> last;  // the canvases of the newest counted snapshots
    for (int i = 0; i < kMaxCount; ++i) {
        if (i >= kMaxCount - 2) last.push_back(ed.picTarget.Image());
        editor::PushUndo(ed);
        Stroke(ed, i);
    }
    ASSERT_EQ(ed.UndoCount, kMaxCount);
    EXPECT_EQ(ed.picUndo.Size(), kMaxCount);

    editor::PushUndo(ed);
    const QImage beyond = ed.picTarget.Image();
    EXPECT_EQ(ed.UndoCount, kMaxCount);
    EXPECT_EQ(ed.picUndo.Size(), kMaxCount + 1);
    Stroke(ed, kMaxCount);
    editor::PushUndo(ed);
    EXPECT_EQ(ed.UndoCount, kMaxCount);
    EXPECT_EQ(ed.picUndo.Size(), kMaxCount + 1) << "the same slot again";
    EXPECT_EQ(ed.picUndo.Picture(kMaxCount), ed.picTarget.Image());
    EXPECT_NE(ed.picUndo.Picture(kMaxCount), beyond);

    // Undo goes back to the newest counted snapshot; the slot beyond stays where it is.
    editor::PopUndo(ed);
    EXPECT_EQ(ed.UndoCount, kMaxCount - 1);
    EXPECT_EQ(ed.picTarget.Image(), last[1]);
    EXPECT_FALSE(ed.picUndo.Exists(kMaxCount - 1));
    EXPECT_TRUE(ed.picUndo.Exists(kMaxCount));
    editor::PopUndo(ed);
    EXPECT_EQ(ed.picTarget.Image(), last[0]);

    // Filling up again: the next push creates the removed slot, the one after reuses the one
    // left beyond.
    for (int k = 0; k < 2; ++k) {
        Stroke(ed, kMaxCount + 1 + k);
        editor::PushUndo(ed);
    }
    const QImage counted = ed.picTarget.Image();
    Stroke(ed, kMaxCount + 3);
    editor::PushUndo(ed);
    EXPECT_EQ(ed.picUndo.Size(), kMaxCount + 1);
    EXPECT_EQ(ed.picUndo.Picture(kMaxCount), ed.picTarget.Image());
    editor::PopUndo(ed);
    EXPECT_EQ(ed.picTarget.Image(), counted);
}

// The slots as they were once kept: a plain list of whole pictures, one per slot.
struct PlainSlots {
    std::vector<std::optional<QImage>> pictures{QImage()};

    void Store(int slot, const QImage& picture) {
        if (std::size_t(slot) >= pictures.size()) pictures.resize(std::size_t(slot) + 1);
        pictures[std::size_t(slot)] = picture;
    }
    void Remove(int slot) {
        if (slot <= 0 || std::size_t(slot) >= pictures.size()) return;
        pictures[std::size_t(slot)].reset();
        while (pictures.size() > 1 && !pictures.back()) pictures.pop_back();
    }
};

TEST(UndoHistory, HoldsWhatWasStoredThroughAnyRunOfStoresRemovalsAndClears) {
    std::mt19937 rng(16);
    UndoHistory history;
    PlainSlots model;
    QImage canvas(32, 32, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    for (int step = 0; step < 3000; ++step) {
        const int size = int(model.pictures.size());
        const int slot = int(rng() % unsigned(size + 2));
        const unsigned op = rng() % 100;
        if (op < 60) {
            // Mostly a canvas that a stroke changed a little, so that rows are shared, and now
            // and then every row changed, an empty picture, or one of another shape.
            QImage picture;
            const unsigned kind = rng() % 20;
            if (kind < 16) {
                for (int k = int(rng() % 4); k > 0; --k)
                    canvas.setPixel(int(rng() % 32), int(rng() % 32), rng() | 0xff000000);
                picture = canvas.copy();
            } else if (kind == 16) {
                canvas.fill(QColor::fromRgb(rng() | 0xff000000));
                picture = canvas.copy();
            } else if (kind == 17) {
                picture = QImage();
            } else if (kind == 18) {
                picture = QImage(16, 24, QImage::Format_RGB32);
                picture.fill(QColor::fromRgb(rng() | 0xff000000));
            } else {
                picture = canvas.convertToFormat(QImage::Format_ARGB32);
            }
            history.Store(slot, picture);
            model.Store(slot, picture);
        } else if (op < 98) {
            history.Remove(slot);
            model.Remove(slot);
        } else {
            history.Clear();
            model = PlainSlots();
        }
        ASSERT_EQ(history.Size(), int(model.pictures.size())) << step;
        for (int k = 0; k < history.Size() + 1; ++k) {
            const std::optional<QImage> want = std::size_t(k) < model.pictures.size()
                                                   ? model.pictures[std::size_t(k)]
                                                   : std::nullopt;
            ASSERT_EQ(history.Exists(k), want.has_value()) << step << " slot " << k;
            ASSERT_EQ(history.Picture(k), want) << step << " slot " << k;
        }
    }
}

TEST(UndoHistory, ASnapshotKeepsOnlyTheRowsThatDifferFromTheSlotBelow) {
    QImage canvas(32, 32, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    UndoHistory history;
    history.Store(0, canvas);
    ASSERT_EQ(history.RowsHeld(), 32u);
    struct Step {
        const char* what;
        std::vector<int> rows;  // rows the stroke before the snapshot touched
        std::size_t held;
    };
    const std::vector<Step> steps{
        {"one pixel", {5}, 33},
        {"nothing changed", {}, 33},
        {"a stroke over three rows", {1, 2, 30}, 36},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        for (const int y : steps[i].rows) canvas.setPixel(int(i), y, qRgb(0, 0, int(i)));
        history.Store(int(i) + 1, canvas);
        EXPECT_EQ(history.RowsHeld(), steps[i].held) << steps[i].what;
    }
    // Removing a slot frees the rows no other slot shares.
    history.Remove(3);
    EXPECT_EQ(history.RowsHeld(), 33u);
    history.Remove(1);
    EXPECT_EQ(history.RowsHeld(), 33u) << "slot 2 still holds the row of the first stroke";
    history.Remove(2);
    EXPECT_EQ(history.RowsHeld(), 32u);
    history.Clear();
    EXPECT_EQ(history.RowsHeld(), 0u);
}

}  // namespace

namespace {

// The canvas after the strokes named, in order, each Stroke(n) of its digit.
QImage CanvasOfStrokes(const std::string& strokes) {
    IcoEditor ed;
    for (const char n : strokes) Stroke(ed, n - '0');
    return ed.picTarget.Image();
}

// Sequences of d (a change: a snapshot, then the next stroke), u (undo), r (redo) and x (the
// history reset, as a save does), and the strokes on the canvas after them.
TEST(Redo, TakesEachUndoBackUntilTheNextChange) {
    struct Case {
        const char* what;
        const char* steps;
        const char* strokes;
    };
    const Case cases[] = {
        {"redo after an undo", "ddd u r", "123"},
        {"every undo taken back", "ddd uuu rrr", "123"},
        {"some taken back", "ddd uuu r", "1"},
        {"nothing to redo without an undo", "dd r", "12"},
        {"redo past the last undo does nothing", "dd uu rrr", "12"},
        {"an undo of an empty history leaves nothing to redo", "d uu r", "1"},
        {"a change after an undo forgets what could be redone", "ddd uu d r", "14"},
        {"undo after a redo", "ddd uu r u", "1"},
        {"undo and redo to and fro", "dd uu r r uu r", "1"},
        {"a reset forgets what could be redone", "dd u x r", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.steps);
        IcoEditor ed;
        int stroke = 0;
        for (const char step : std::string(c.steps)) {
            const int undos = ed.UndoCount;
            switch (step) {
                case 'd':
                    editor::PushUndo(ed);
                    Stroke(ed, ++stroke);
                    break;
                case 'u':
                    editor::PopUndo(ed);
                    break;
                case 'r':
                    editor::PopRedo(ed);
                    break;
                case 'x':
                    editor::ResetUndo(ed);
                    break;
            }
            // An undo or redo that did something repaints the view.
            if (step != 'd' && ed.UndoCount != undos) {
                EXPECT_TRUE(ViewShowsCanvas(ed)) << step;
            }
        }
        EXPECT_EQ(ed.picTarget.Image(), CanvasOfStrokes(c.strokes));
    }
}

// Redo keeps its canvases as the undo history keeps its snapshots: a row shared with the one
// below it, so that a long run of undos costs what the strokes changed, not a canvas each.
TEST(Redo, HoldsOnlyTheRowsThatDiffer) {
    constexpr int kStrokes = 500;
    IcoEditor ed;
    for (int n = 0; n < kStrokes; ++n) editor::PushUndo(ed), Stroke(ed, n);
    const std::size_t undoRows = ed.picUndo.RowsHeld();
    for (int n = 0; n < kStrokes; ++n) editor::PopUndo(ed);
    EXPECT_EQ(ed.RedoCount, kStrokes);
    EXPECT_LE(ed.picRedo.RowsHeld(), undoRows + 32);
    EXPECT_LT(ed.picRedo.RowsHeld(), std::size_t(kStrokes) * 2);
    for (int n = 0; n < kStrokes; ++n) editor::PopRedo(ed);
    EXPECT_EQ(ed.RedoCount, 0);
    EXPECT_EQ(ed.UndoCount, kStrokes);
    EXPECT_EQ(ed.picRedo.RowsHeld(), std::size_t(32)) << "slot 0 stays until the next change";
    editor::PushUndo(ed);
    EXPECT_EQ(ed.picRedo.RowsHeld(), std::size_t(0));
}

}  // namespace
