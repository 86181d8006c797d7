#pragma once
// Text put into a window as the operator puts it there.
#include <QString>

class QWidget;

namespace testsupport {

// Through the clipboard and Ctrl+V.
void Paste(QWidget* w, const QString& text);
// One key event per character, as a keyboard or an input method sends it: an emoji comes whole.
void TypeEach(QWidget* w, const QString& text);
// The text repeated n times.
QString Times(const QString& s, int n);

}  // namespace testsupport
