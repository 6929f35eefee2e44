/*
 * Keeps snapshot slots as handles into a pool of shared, reference-counted rows. Store shares each
 * row that equals the same row of the slot below and copies any other row in through AddRow.
 * Release drops a slot's counts and returns rows that reach zero to free_, where AddRow reuses
 * them. Picture rebuilds the image from the rows, and whole_ keeps any picture that is not 32×32
 * RGB32.
 */
#include "undohistory.h"

#include <cstring>

namespace editor {

namespace {

// A row of 32 pixels at 4 bytes each is 128 bytes.
constexpr std::size_t kRowBytes = 32 * sizeof(std::uint32_t);

const std::uint32_t* Line(const QImage& image, int y) {
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
}

}  // namespace

UndoHistory::UndoHistory() {
    Handles empty;
    empty.fill(kEmpty);
    slots_.push_back(empty);
}

bool UndoHistory::Exists(int slot) const {
    return slot >= 0 && slot < Size() && slots_[std::size_t(slot)][0] != kAbsent;
}

std::optional<QImage> UndoHistory::Picture(int slot) const {
    if (!Exists(slot)) return std::nullopt;
    const Handles& h = slots_[std::size_t(slot)];
    if (h[0] == kEmpty) return QImage();
    if (h[0] == kWhole) return whole_.at(slot);
    QImage image(kSide, kSide, QImage::Format_RGB32);
    for (int y = 0; y < kSide; ++y)
        std::memcpy(image.scanLine(y), Pixels(h[std::size_t(y)]), kRowBytes);
    return image;
}

void UndoHistory::Store(int slot, const QImage& picture) {
    Handles absent;
    absent.fill(kAbsent);
    // Any slot created between the old size and this slot is marked absent.
    if (slot >= Size()) slots_.resize(std::size_t(slot) + 1, absent);
    Handles h;
    if (picture.isNull()) {
        h.fill(kEmpty);
    } else if (picture.width() == kSide && picture.height() == kSide &&
               picture.format() == QImage::Format_RGB32) {
        // Rows are shared only with slot − 1. For example, after a stroke over rows 3 and 4, the
        // new slot copies two rows and shares the other 30.
        const Handles* below = slot > 0 && HoldsRows(slots_[std::size_t(slot) - 1])
                                   ? &slots_[std::size_t(slot) - 1]
                                   : nullptr;
        for (int y = 0; y < kSide; ++y) {
            const std::uint32_t* line = Line(picture, y);
            const std::size_t i = std::size_t(y);
            if (below && std::memcmp(Pixels((*below)[i]), line, kRowBytes) == 0) {
                h[i] = (*below)[i];
                ++Refs(h[i]);
            } else {
                h[i] = AddRow(line);
            }
        }
    } else {
        h.fill(kWhole);
    }
    // Shared counts are raised before the old contents are released, so a row held by both never
    // reaches zero in between.
    Release(slot);
    slots_[std::size_t(slot)] = h;
    if (h[0] == kWhole) whole_[slot] = picture;
}

void UndoHistory::Remove(int slot) {
    // Trailing absent slots are trimmed, so Size stays one past the highest existing slot.
    if (slot <= 0 || slot >= Size()) return;
    Release(slot);
    slots_[std::size_t(slot)].fill(kAbsent);
    while (slots_.size() > 1 && slots_.back()[0] == kAbsent) slots_.pop_back();
}

void UndoHistory::Clear() {
    *this = UndoHistory();
}

std::uint32_t UndoHistory::AddRow(const std::uint32_t* pixels) {
    std::uint32_t i;
    if (free_.empty()) {
        // Freed rows are reused first. Row 1024 opens the second block.
        if (made_ % kBlockRows == 0) blocks_.push_back(std::make_unique_for_overwrite<Block>());
        i = made_++;
    } else {
        i = free_.back();
        free_.pop_back();
    }
    std::memcpy(Pixels(i), pixels, kRowBytes);
    Refs(i) = 1;
    return i;
}

void UndoHistory::Release(int slot) {
    const Handles& h = slots_[std::size_t(slot)];
    if (h[0] == kWhole) whole_.erase(slot);
    if (!HoldsRows(h)) return;
    for (const std::uint32_t i : h)
        if (--Refs(i) == 0) free_.push_back(i);
}

}  // namespace editor
