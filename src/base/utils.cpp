#include "base/utils.h"

#include <charconv>
#include <cstdio>

#include "platform/clock.h"
#include "platform/errors.h"

std::string tokenrest;

namespace {

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The space and the ASCII punctuation: a letter after one of them starts a word.
bool StartsWord(unsigned char c) {
    return (c >= 32 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

}  // namespace

std::string NewSessionId() {
    const plat::DateTime t = plat::Now();
    const std::string digits = IntToText(t.month) + IntToText(t.day) + IntToText(t.hour) +
                               IntToText(t.minute) + IntToText(t.second) + IntToText(t.msec);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(TextToInt64(digits)));
    return hex;
}

// The split position is the full one: a delimiter past the 255th byte still splits at its own place.
std::string GetToken(std::string& S, char Delim) {
    const std::size_t p = S.find(Delim);
    if (p == std::string::npos) {
        std::string all;
        all.swap(S);
        return all;
    }
    std::string token = S.substr(0, p);
    S.erase(0, p + 1);
    tokenrest = S;
    return token;
}

std::string ProperCase(const std::string& S) {
    std::string r = S;
    bool start = true;
    for (char& c : r) {
        if (IsUpper(c)) c = static_cast<char>(c - 'A' + 'a');
        if (start && IsLower(c)) c = static_cast<char>(c - 'a' + 'A');
        start = StartsWord(static_cast<unsigned char>(c));
    }
    return r;
}

std::string IntToText(std::int32_t N) { return std::to_string(N); }

// Accepted: an optional "+" or "-" and then decimal digits, nothing else (no spaces, no hex prefix).
std::int64_t TextToInt64(const std::string& S) {
    if (S.empty()) return 0;
    const char* first = S.data() + (S[0] == '+' ? 1 : 0);
    const char* last = S.data() + S.size();
    const char* digits = S.data() + (S[0] == '+' || S[0] == '-' ? 1 : 0);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (digits == last || !IsDigit(*digits) || ec != std::errc() || end != last)
        throw plat::ConvertError("\"" + S + "\" is not a valid whole number");
    return value;
}

std::string UpperNonEmpty(const std::string& S) {
    std::string r = S;
    for (char& c : r)
        if (IsLower(c)) c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// The index is 8 bits wide: a match past the 255th byte cannot be named and counts as none.
std::uint8_t LastCharPos(const std::string& Pat, const std::string& S) {
    if (Pat.size() != 1) return 0;
    const std::size_t p = S.rfind(Pat[0]);
    if (p == std::string::npos || p >= 255) return 0;
    return static_cast<std::uint8_t>(p + 1);
}

std::int32_t FirstDigitPos(const std::string& S) {
    for (std::size_t i = 0; i < S.size(); ++i)
        if (IsDigit(S[i])) return static_cast<std::int32_t>(i + 1);
    return 0;
}
