#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "decoder/client.h"

class QObject;
class QWidget;

// Waiting for a decoder process without freezing the window: it repaints and can be moved while
// a picture decodes, Esc cancels, and the end of the session ends the wait at once. Other input
// waits until the picture is placed and is then handled in the order it came, so that nothing
// happens between a load and what it changes. A wait of more than kShowProgressMs shows that the
// editor is working: the busy pointer and a small progress window whose button cancels.
namespace app {

constexpr int kShowProgressMs = 300;
// The longest a decoder may take by the clock: above its processor time bound, for a decoder
// that waits rather than works.
constexpr int kDecodeWallMs = 30'000;

// The progress window's texts.
inline const QString kProgressLabel = QStringLiteral("絵を読み込んでいます…");
inline const QString kProgressCancel = QStringLiteral("キャンセル");

// The answer, or nothing when the load was cancelled (Esc, the progress window's button) or the
// session ended meanwhile; the decoder is ended then. `window` parents the progress window; the
// input of `passes` (the title strip, the bare window: what moves the window) goes through.
std::optional<decoder::Answer> WaitForDecoder(decoder::Job& job, QWidget* window,
                                              const std::function<bool(QObject*)>& passes = {});

// Whether a wait is running (tests).
bool Waiting();

}  // namespace app
