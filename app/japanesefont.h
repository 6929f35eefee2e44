#pragma once

#include <QFont>

namespace app {

// The program's font: Meiryo where it exists, then Japanese families, so that Chinese glyph
// shapes never win. Only the families installed here are asked for, in that order (all of
// them when none is): each missing one would cost a fontconfig search at the first text drawn,
// and the font chosen is the same.
QFont JapaneseFont();

}  // namespace app
