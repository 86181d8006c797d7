/*
 * Decides whether a text kept in a flag column means true.
 */
#include "platform/flagtext.h"

#include <array>
#include <cctype>
#include <string_view>

namespace plat {

bool FlagTextIsTrue(const std::string& text) {
    // For an empty or all-space text, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // text becomes empty and reads false.
    std::string t = text.substr(0, text.find_last_not_of(' ') + 1);
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static constexpr std::array<std::string_view, 6> truths{"-1", "T", "TRUE", "Y", "YES", "ON"};
    for (std::string_view s : truths)
        if (t == s) return true;
    return false;
}

}  // namespace plat
