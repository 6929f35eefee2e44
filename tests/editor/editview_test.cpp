#include "editor/editview.h"

#include <gtest/gtest.h>

using editor::ColorValue;
using editor::IcoEditor;
using editor::RGB;

namespace {

constexpr ColorValue kGrid = RGB(240, 240, 240);

TEST(SnapCell, RoundsDownToTheCellOrigin) {
    struct Row {
        double x;
        int cell;
    };
    const std::vector<Row> rows{{0, 0},     {11.9, 0},   {12, 12},    {200.5, 192},
                                {383, 372}, {384, 384},  {395, 384},  {-1, -12},
                                {-12, -12}, {-0.1, -12}, {-12.5, -24}};
    for (const auto& r : rows) {
        IcoEditor ed;
        editor::SnapCell(ed, r.x, r.x);
        EXPECT_EQ(ed.CellX, r.cell) << r.x;
        EXPECT_EQ(ed.CellY, r.cell) << r.x;
    }
}

TEST(RedrawEdit, ShowsExactlyTheCanvasWithTheGridOnTop) {
    IcoEditor ed;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ed.picTarget.PSet(x, y, RGB(x * 8, y * 8, 77));
    editor::RedrawEdit(ed);
    for (int vy = 0; vy < 384; ++vy) {
        for (int vx = 0; vx < 384; ++vx) {
            const bool line = vx % 12 == 0 || vy % 12 == 0;
            const auto want = line ? kGrid : RGB(vx / 12 * 8, vy / 12 * 8, 77);
            ASSERT_EQ(ed.picEdit.Point(vx, vy), want) << vx << "," << vy;
        }
    }
}

TEST(DrawGrid, LastLineIsAt372AndNoneAlongTheFarEdges) {
    IcoEditor ed;
    ed.picEdit.SetBackColor(RGB(0, 0, 0));
    editor::DrawGrid(ed);
    EXPECT_EQ(ed.picEdit.Point(372, 100), kGrid);
    EXPECT_EQ(ed.picEdit.Point(100, 372), kGrid);
    EXPECT_EQ(ed.picEdit.Point(0, 383), kGrid);
    EXPECT_EQ(ed.picEdit.Point(383, 100), RGB(0, 0, 0));
    EXPECT_EQ(ed.picEdit.Point(100, 383), RGB(0, 0, 0));
    EXPECT_EQ(ed.picEdit.Point(373, 373), RGB(0, 0, 0));
}

}  // namespace
