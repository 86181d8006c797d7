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

// Ctrl+Tab (1) and Ctrl+Shift+Tab (-1) leave a grid whose Tab moves between its cells; 0 for any
// other event.
int LeaveGridPress(const QEvent* e);

}  // namespace plat
