/*
 * Builds a QFont from a family name, a point size and style bits.
 */
#include "platform/font.h"

#include "platform/qtext.h"

namespace plat {

QFont MakeFont(const std::string& name, int points, TFontStyles style) {
    QFont f(toQ(name));
    // Otherwise the family's default size stays.
    if (points > 0) f.setPointSize(points);
    f.setBold(style & fsBold);
    f.setItalic(style & fsItalic);
    f.setUnderline(style & fsUnderline);
    f.setStrikeOut(style & fsStrikeOut);
    return f;
}

}  // namespace plat
