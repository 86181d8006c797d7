#pragma once
// The controls the windows place by hand, made the same way everywhere.
#include <QPoint>
#include <QRect>
#include <initializer_list>
#include <string>

#include "platform/styledbutton.h"

class QCheckBox;
class QLabel;
class QMenuBar;
class QWidget;

namespace plat {

enum class LabelFont { Normal, Bold };

// A label with its top-left corner at `at`, sized to its caption as it is now.
QLabel* NewLabel(const std::string& caption, QPoint at, QWidget* parent, LabelFont font = LabelFont::Normal);
// A label of the given place and size.
QLabel* NewLabel(const std::string& caption, const QRect& geometry, QWidget* parent,
                 LabelFont font = LabelFont::Normal);

QCheckBox* NewCheckBox(const std::string& caption, bool checked, const QRect& geometry, QWidget* parent);

StyledButton* NewButton(const std::string& caption, Picture picture, const QRect& geometry, QWidget* parent);

// Tab visits the controls in this order.
void SetTabOrder(std::initializer_list<QWidget*> controls);

// F10 in the menu bar's window does what pressing and releasing Alt does: the menu bar takes the
// keyboard with its first menu highlighted, or gives it back.
void MenuBarOnF10(QMenuBar* bar);

}  // namespace plat
