#pragma once
// Font styles as a set, and the Qt font that a name, a size and styles describe.
#include <QFont>
#include <string>

namespace plat {

// A set of font styles, or-ed together.
using TFontStyles = unsigned;
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// A size of 0 or less keeps the default size.
QFont MakeFont(const std::string& name, int points, TFontStyles style);

}  // namespace plat
