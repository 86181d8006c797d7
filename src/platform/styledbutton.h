#pragma once
// The program's button look: navy face, yellow border with a sky-blue inner line, rounded corners,
// white bold caption with a shadow, blue gradients on hover and press, a small picture.
#include <QPushButton>
#include <string>

namespace plat {

// Small pictures drawn beside the caption. A QIcon set with setIcon() is drawn instead when given.
enum class Picture { None, Check, Cross, Plus, Magnifier, Arrow, Printer, Disk, Stop };

class StyledButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int Radius = 12;
    static constexpr int CaptionHeight = 18;  // pixels

    // An empty caption makes a picture-only button.
    StyledButton(const std::string& caption, Picture picture, QWidget* parent);

    void setPicture(Picture picture);
    Picture picture() const { return picture_; }
    // The hint shown when the mouse rests on the button.
    void setHint(const std::string& hint);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Return and keypad Enter press the focused button, as Space does, once however long held.
    void keyPressEvent(QKeyEvent* event) override;

private:
    Picture picture_;
};

}  // namespace plat
