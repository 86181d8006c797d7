#pragma once
// What an edit lets into a text: whole characters only, no control characters, at most a limit.
#include <QString>
#include <string>

class QLineEdit;

namespace plat {

// Keeps the edit's text storable, however it gets there (typing, pasting, an input method, setText):
// control characters and halves of characters are dropped, and a text of more than `maxChars`
// characters (0: no limit) loses what was just put in before the caret, as a full edit refuses it.
void LimitText(QLineEdit* edit, int maxChars = 0);
// The limit LimitText set; 0 for none.
int TextLimit(const QLineEdit* edit);

// The text without control characters and halves of characters; line breaks and tabs stay when
// `keepLines`. The direction overrides, embeddings and isolates go too: they reverse what follows
// them on screen and in print without being seen themselves. `pos`, a place in the text, moves with
// what is dropped before it.
QString StorableText(const QString& text, bool keepLines, int& pos);
// A UTF-8 text as a bound edit stores it: by the rule above, then at most `maxChars` whole
// characters (0: no limit).
std::string StorableText(const std::string& text, bool keepLines, int maxChars);

}  // namespace plat
