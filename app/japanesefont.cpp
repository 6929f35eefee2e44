/*
 * Builds the program's font from the preferred families installed here, kept in their preference
 * order, or from all of them when none is installed.
 */
#include "japanesefont.h"

#include <QFontDatabase>
#include <QStringList>

namespace app {

QFont JapaneseFont() {
    const QStringList wanted{QStringLiteral("メイリオ"), QStringLiteral("Noto Sans CJK JP"),
                             QStringLiteral("IPAexGothic"), QStringLiteral("IPAGothic")};
    QStringList families;
    for (const QString& family : wanted)
        if (QFontDatabase::hasFamily(family)) families << family;
    // Keeps first() below from meeting an empty list.
    if (families.isEmpty()) families = wanted;
    QFont font(families.first());
    font.setFamilies(families);
    font.setPointSizeF(9.17);
    return font;
}

}  // namespace app
