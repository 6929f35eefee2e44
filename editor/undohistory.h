#pragma once

#include <QImage>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace editor {

// The snapshot slots of the undo history, numbered from 0. A slot holds one picture (which may
// be empty) or does not exist; slot 0 always exists, with an empty picture at first.
//
// A long session holds up to 32,768 snapshots, and consecutive ones differ only where one stroke
// painted. So a 32×32 RGB32 picture (the canvas) is kept as 32 handles into a pool of shared,
// counted rows: each row equal to the same row of the slot below shares it, and a stroke over a
// few rows costs those rows and the handles instead of a whole copy. Pictures of any other shape
// are kept as they are.
class UndoHistory {
  public:
    UndoHistory();

    // One more than the highest slot that exists; at least 1.
    int Size() const { return int(slots_.size()); }
    bool Exists(int slot) const;
    // A copy of the slot's picture: a null image for an empty picture, nothing when the slot
    // does not exist.
    std::optional<QImage> Picture(int slot) const;
    // Puts the picture in slot (≥ 0), creating the slot when it does not exist. A null picture
    // leaves the slot empty.
    void Store(int slot, const QImage& picture);
    // Removes the slot. Slot 0 cannot be removed: it is left as it is.
    void Remove(int slot);
    // Slot 0 empty, every other slot removed.
    void Clear();

    // Distinct rows the slots hold between them (each 128 bytes of pixels).
    std::size_t RowsHeld() const { return made_ - free_.size(); }

  private:
    static constexpr int kSide = 32;
    using Handles = std::array<std::uint32_t, kSide>;
    // Rows live in large blocks, so that a row costs its 128 bytes and its count and little
    // else. A new block is not cleared: its fresh pages are touched only as rows are written.
    static constexpr std::uint32_t kBlockRows = 1024;
    struct Block {
        std::uint32_t pixels[kBlockRows][kSide];
        std::uint32_t refs[kBlockRows];
    };
    // A slot's first handle may instead say what kind of slot it is.
    static constexpr std::uint32_t kAbsent = UINT32_MAX, kEmpty = UINT32_MAX - 1,
                                   kWhole = UINT32_MAX - 2;
    static bool HoldsRows(const Handles& h) { return h[0] < kWhole; }

    std::uint32_t* Pixels(std::uint32_t row) const {
        return blocks_[row / kBlockRows]->pixels[row % kBlockRows];
    }
    std::uint32_t& Refs(std::uint32_t row) {
        return blocks_[row / kBlockRows]->refs[row % kBlockRows];
    }
    std::uint32_t AddRow(const std::uint32_t* pixels);
    void Release(int slot);

    // Neither the slots nor the rows move when they grow, so a push stays quick however long
    // the history is.
    std::deque<Handles> slots_;
    std::vector<std::unique_ptr<Block>> blocks_;
    std::uint32_t made_ = 0;           // rows taken from the blocks so far
    std::vector<std::uint32_t> free_;  // rows no slot uses, for reuse
    std::map<int, QImage> whole_;      // pictures that are not 32×32 RGB32, by slot
};

}  // namespace editor
