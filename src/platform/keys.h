#pragma once
// What a key press means to the forms and controls, whichever widget received it.
class QEvent;
class QKeyEvent;

namespace plat {

// The character a key press types, as a code point (Enter is 13); 0 for keys that type none.
// Delete types nothing, as in classic controls.
int KeyChar(const QKeyEvent* e);

// Whether the event is a press of Enter, on the main keyboard or the keypad.
bool IsEnterPress(const QEvent* e);

// Starts following which keys are held down; needed before IsRepeatedPress can tell.
void WatchHeldKeys();
// Whether a key press only repeats a press of the same key still held down. Not every window system
// marks the repeats: X11 with detectable auto-repeat sends further presses alone, and the release
// only when the key comes up.
bool IsRepeatedPress(const QKeyEvent* e);

// Ctrl+Tab (1) and Ctrl+Shift+Tab (-1) leave a grid whose Tab moves between its cells; 0 for any
// other event.
int LeaveGridPress(const QEvent* e);

}  // namespace plat
