#pragma once
// Small text and value helpers shared by the data layer's parts.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dataset.h"

namespace plat::datalayer {

using Value = std::optional<std::string>;

std::string quoteId(const std::string& id);
std::string lowerAscii(std::string s);
bool sameName(const std::string& a, const std::string& b);
std::string trimmed(const std::string& s);
std::vector<std::string> split(const std::string& s, char sep);
std::string andJoin(const std::vector<std::string>& conds);
bool truthText(const std::string& s);
std::optional<std::int64_t> parseInt(const std::string& s);

// The text a value shows and is compared by: Booleans read TRUE/FALSE, null reads empty.
std::string shownText(FieldKind kind, const Value& v);

// Whether a stored value matches a searched text under the locate options.
bool matches(FieldKind kind, const Value& stored, const std::string& wanted, LocateOptions opts);

template <class T, class F>
void forEachLive(const std::vector<T*>& list, F f) {
    const std::vector<T*> copy = list;  // a handler may add or remove entries meanwhile
    for (T* item : copy)
        if (std::find(list.begin(), list.end(), item) != list.end()) f(item);
}

}  // namespace plat::datalayer
