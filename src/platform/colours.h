#pragma once
// The colours the windows share, named once.
#include <QColor>

namespace plat::colour {

constexpr QColor Cream(255, 251, 240);  // the face of edits, lists and grids
constexpr QColor Yellow(255, 255, 0);   // notices, warnings and the buttons' border

}  // namespace plat::colour
