/*
 * Builds the pieces of SQL text and compares values as they are shown. Identifiers are quoted for
 * SQL, text lists are split and trimmed, and conditions are joined with AND. Text is read as a
 * truth value or as a whole integer. shownText gives the text a value is compared by, and matches
 * applies the locate options to that text.
 */
#include "platform/datalayer/text.h"

#include <charconv>

namespace plat::datalayer {

// Each inner double quote is doubled inside the outer pair, so a"b becomes "a""b".
std::string quoteId(const std::string& id) {
    std::string q = "\"";
    for (char c : id) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

bool sameName(const std::string& a, const std::string& b) { return lowerAscii(a) == lowerAscii(b); }

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    // The length runs from the first to the last non-blank character: " ab " gives b = 1, last =
    // 2, so the length is 2.
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(trimmed(part));
            part.clear();
        } else {
            part += c;
        }
    }
    // Empty parts between separators are kept as empty strings, but an empty last part is not, so
    // "a;;b;" gives a, "", b.
    if (!trimmed(part).empty()) parts.push_back(trimmed(part));
    return parts;
}

std::string andJoin(const std::vector<std::string>& conds) {
    std::string s;
    for (const auto& c : conds) s += (s.empty() ? "" : " AND ") + c;
    return s;
}

bool truthText(const std::string& s) {
    const std::string t = lowerAscii(trimmed(s));
    return t == "1" || t == "-1" || t == "t" || t == "true" || t == "y" || t == "yes" || t == "on";
}

std::optional<std::int64_t> parseInt(const std::string& s) {
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be the number: "12x", " 12" and "" all give nullopt.
    if (ec != std::errc{} || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

std::string shownText(FieldKind kind, const Value& v) {
    if (!v) return {};
    if (kind == FieldKind::Boolean) return truthText(*v) ? "TRUE" : "FALSE";
    return *v;
}

bool matches(FieldKind kind, const Value& stored, const std::string& wanted, LocateOptions opts) {
    std::string have = shownText(kind, stored);
    std::string want = wanted;
    if (opts.caseInsensitive) {
        have = lowerAscii(have);
        want = lowerAscii(want);
    }
    // With partialKey an empty searched text matches any value. A stored value shorter than the
    // searched text never matches. A Boolean is searched by TRUE or FALSE, not by 1 or 0.
    return opts.partialKey ? have.compare(0, want.size(), want) == 0 : have == want;
}

}  // namespace plat::datalayer
