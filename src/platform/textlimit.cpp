/*
 * Cleans text into a storable form and caps a line edit's length in whole characters. StorableText
 * drops control characters (tabs and line breaks only when asked), the direction codes and any
 * unpaired surrogate half, and moves a caret back by one for each unit dropped before it.
 * LimitText keeps the limit as a property on the edit and installs one TextLimiter validator. The
 * validator reads that property on each validation, so changing the limit needs no new validator;
 * each validation cleans first, then trims what stands over the limit.
 */
#include "platform/textlimit.h"

#include <QLineEdit>
#include <QValidator>
#include <QVariant>
#include <algorithm>

#include "platform/qtext.h"

namespace plat {

namespace {

// A surrogate half passes only with its partner beside it; any other unit passes, so a lone half
// gives false.
bool Paired(const QString& t, qsizetype i) {
    const QChar c = t.at(i);
    if (c.isHighSurrogate()) return i + 1 < t.size() && t.at(i + 1).isLowSurrogate();
    if (c.isLowSurrogate()) return i > 0 && t.at(i - 1).isHighSurrogate();
    return true;
}

// The length of the whole character that ends just before `end`.
qsizetype CharBefore(const QString& t, qsizetype end) {
    return end >= 2 && t.at(end - 1).isLowSurrogate() && t.at(end - 2).isHighSurrogate() ? 2 : 1;
}

// Each low surrogate ends a pair, so one unit per pair is taken off: "a" followed by one emoji is
// 3 units and 2 characters.
qsizetype CharCount(const QString& t) {
    qsizetype n = t.size();
    for (const QChar c : t)
        if (c.isLowSurrogate()) --n;
    return n;
}

// Control characters go unless keepLines lets a line break or tab through; the two code ranges are
// the direction overrides, embeddings and isolates.
bool Dropped(QChar c, bool keepLines) {
    if (c.category() == QChar::Other_Control) return !(keepLines && (c == u'\n' || c == u'\t'));
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// Printable ASCII passes the rule unchanged, as most texts are.
bool PlainAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// The property's presence, not its value, shows that a validator is already installed.
constexpr const char* LimitProperty = "plat.maxChars";

// Reads its limit from the edit, so that a later LimitText changes it in place.
class TextLimiter : public QValidator {
public:
    explicit TextLimiter(QLineEdit* edit) : QValidator(edit), edit_(edit) {}

    State validate(QString& text, int& pos) const override {
        text = StorableText(text, false, pos);
        const int maxChars = TextLimit(edit_);
        // A limit of 0 or less, including an edit with no property at all, means no limit.
        if (maxChars <= 0) return Acceptable;
        qsizetype excess = CharCount(text) - maxChars;
        qsizetype from = pos;
        // Whole characters are taken off before the caret, so a surrogate pair is never split.
        // With a limit of 3, typing "x" at the start of "abcd" gives "xabcd", pos 1 and excess 2;
        // the loop removes "x" and stops at 0 with excess 1.
        for (; excess > 0 && from > 0; --excess) from -= CharBefore(text, from);
        text.remove(from, pos - from);
        pos = static_cast<int>(from);
        // More than was just put in: the end goes too.
        for (qsizetype end = text.size(); excess > 0; --excess) text.truncate(end -= CharBefore(text, end));
        pos = std::min(pos, static_cast<int>(text.size()));
        return Acceptable;
    }

private:
    const QLineEdit* edit_;
};

}  // namespace

// With "a\tb", pos 3 and keepLines false, the tab is before pos, so the result is "ab" with pos 2.
QString StorableText(const QString& text, bool keepLines, int& pos) {
    QString kept;
    kept.reserve(text.size());
    const int at = pos;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!Dropped(text.at(i), keepLines) && Paired(text, i))
            kept += text.at(i);
        else if (i < at)
            --pos;
    }
    return kept;
}

// Printable ASCII skips the conversion to QString and back; in the other branch `pos` is needed
// only because the QString form requires one.
std::string StorableText(const std::string& text, bool keepLines, int maxChars) {
    if (PlainAscii(text)) return CutToLength(text, maxChars);
    int pos = 0;
    return CutToLength(fromQ(StorableText(toQ(text), keepLines, pos)), maxChars);
}

// The property is checked before it is set, so only the first call creates a validator; it is
// parented to the edit, which owns it.
void LimitText(QLineEdit* edit, int maxChars) {
    const bool installed = edit->property(LimitProperty).isValid();
    edit->setProperty(LimitProperty, maxChars);
    if (!installed) edit->setValidator(new TextLimiter(edit));
}

// An unset property gives 0 from toInt, which means no limit.
int TextLimit(const QLineEdit* edit) { return edit->property(LimitProperty).toInt(); }

}  // namespace plat
