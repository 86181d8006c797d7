#include "platform/widgets.h"

#include <QCheckBox>
#include <QLabel>

#include "platform/form.h"
#include "platform/qtext.h"

namespace plat {

namespace {

QLabel* Label(const std::string& caption, QWidget* parent, LabelFont font) {
    auto* label = new QLabel(toQ(caption), parent);
    if (font == LabelFont::Bold) SetBold(label);
    return label;
}

}  // namespace

QLabel* NewLabel(const std::string& caption, QPoint at, QWidget* parent, LabelFont font) {
    QLabel* label = Label(caption, parent, font);
    label->move(at);
    label->adjustSize();
    return label;
}

QLabel* NewLabel(const std::string& caption, const QRect& geometry, QWidget* parent, LabelFont font) {
    QLabel* label = Label(caption, parent, font);
    label->setGeometry(geometry);
    return label;
}

QCheckBox* NewCheckBox(const std::string& caption, bool checked, const QRect& geometry, QWidget* parent) {
    auto* box = new QCheckBox(toQ(caption), parent);
    box->setGeometry(geometry);
    box->setChecked(checked);
    return box;
}

StyledButton* NewButton(const std::string& caption, Picture picture, const QRect& geometry, QWidget* parent) {
    auto* button = new StyledButton(caption, picture, parent);
    button->setGeometry(geometry);
    return button;
}

}  // namespace plat
