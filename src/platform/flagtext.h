#pragma once
// Truth values kept as text in the members' flag columns.
#include <string>

namespace plat {

// True for "-1", "T", "TRUE", "Y", "YES" and "ON" in any case, trailing spaces ignored; false for
// every other text.
bool FlagTextIsTrue(const std::string& text);

}  // namespace plat
