/*
 * Creates labels, check boxes and buttons at fixed coordinates, each parented to the given widget,
 * which then owns it. Tab order is chained from a list of controls, and F10 is turned into the Alt
 * press and release that the menu bar already answers.
 */
#include "platform/widgets.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QShortcut>

#include "platform/form.h"
#include "platform/qtext.h"

namespace plat {

namespace {

// Shared by both NewLabel overloads; only the bold choice changes the font here.
QLabel* Label(const std::string& caption, QWidget* parent, LabelFont font) {
    auto* label = new QLabel(toQ(caption), parent);
    if (font == LabelFont::Bold) SetBold(label);
    return label;
}

}  // namespace

QLabel* NewLabel(const std::string& caption, QPoint at, QWidget* parent, LabelFont font) {
    QLabel* label = Label(caption, parent, font);
    label->move(at);
    // The size fits the caption at this moment; a caption set later does not resize the label.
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

// Each control is linked after the one before it, so a list of fewer than two changes nothing.
void SetTabOrder(std::initializer_list<QWidget*> controls) {
    QWidget* before = nullptr;
    for (QWidget* control : controls) {
        if (before) QWidget::setTabOrder(before, control);
        before = control;
    }
}

void MenuBarOnF10(QMenuBar* bar) {
    // The shortcut is parented to the window, so it lives as long as the window and fires anywhere
    // in it, not only in the bar.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), bar->window());
    f10->setAutoRepeat(false);  // a held F10 would open and close the menu bar in turn
    // With `bar` as the context object, the connection ends when the bar is destroyed, and the
    // lambda never runs on a deleted bar.
    QObject::connect(f10, &QShortcut::activated, bar, [bar] {
        // The menu bar watches its window for Alt alone, pressed and released.
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent alt(type, Qt::Key_Alt, Qt::AltModifier);
            QCoreApplication::sendEvent(bar->window(), &alt);
        }
    });
}

}  // namespace plat
