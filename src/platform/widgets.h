#pragma once
// The controls the windows place by hand, made the same way everywhere.
#include <QPoint>
#include <QRect>
#include <string>

#include "platform/styledbutton.h"

class QCheckBox;
class QLabel;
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

}  // namespace plat
