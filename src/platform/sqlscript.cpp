// Runs a script of statements, split outside quotes and comments.
#include "platform/dataset.h"

#include "platform/datalayer/text.h"

namespace plat {

using namespace datalayer;

namespace {

// Statements of a script, split at the delimiter outside quotes and comments.
std::vector<std::string> splitScript(const std::string& script, char delimiter) {
    std::vector<std::string> out;
    std::string cur;
    char quote = 0;
    for (std::size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        if (quote) {
            cur += c;
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"' || c == '`') {
            quote = c;
            cur += c;
        } else if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            while (i < script.size() && script[i] != '\n') cur += script[i++];
            cur += '\n';
        } else if (c == delimiter) {
            if (!trimmed(cur).empty()) out.push_back(trimmed(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!trimmed(cur).empty()) out.push_back(trimmed(cur));
    return out;
}

}  // namespace

void SqlScript::execute() {
    conn_.releaseStatements();
    for (const auto& statement : splitScript(script, delimiter)) conn_.execute(statement);
}

}  // namespace plat
