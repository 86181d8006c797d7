/*
 * Paints a push button entirely by hand: a rounded face that is flat navy at rest and a vertical
 * gradient under the mouse or while pressed, a yellow rim with a sky-blue inner line, then a
 * picture and a shadowed caption centred together. The picture is the button's icon when one is
 * set, otherwise one of the Picture shapes drawn in drawPicture. sizeHint measures the same parts
 * that paintEvent lays out, so the two must change together. Enter clicks the button once per
 * press, however long the key is held.
 */
#include "platform/styledbutton.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

#include "platform/colours.h"
#include "platform/keys.h"
#include "platform/qtext.h"

namespace plat {

namespace {

const QColor Navy(0, 0, 128);
const QColor SkyBlue(135, 206, 235);
constexpr int PictureSize = 16;
constexpr int Gap = 6;

// A disabled face is flat whatever the mouse does; when hovered the gradient is lighter at the
// top, when pressed darker at the top, so a press looks sunken.
QBrush faceBrush(const QRectF& r, bool enabled, bool hovered, bool pressed) {
    if (!enabled) return QColor(70, 70, 120);
    if (!hovered && !pressed) return Navy;
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    if (pressed) {
        g.setColorAt(0, QColor(8, 30, 110));
        g.setColorAt(1, QColor(40, 90, 200));
    } else {
        g.setColorAt(0, QColor(70, 130, 230));
        g.setColorAt(1, QColor(10, 40, 150));
    }
    return g;
}

// Shapes are placed in fractions of the box, so they scale with it: in a 16-dot box at (0, 0) the
// check mark runs through (1.6, 8.8), (6.4, 13.6) and (14.4, 2.4). Save and restore keep the pens,
// brushes and antialiasing set here from reaching the caption drawn afterwards.
void drawPicture(QPainter& p, Picture picture, const QRectF& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = r.width(), h = r.height(), x = r.left(), y = r.top();
    // A rounded stroke with no fill, for the shapes made of lines only.
    auto pen = [&p](const QColor& c, qreal width) {
        p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    };
    switch (picture) {
        case Picture::None:
            break;
        case Picture::Check:
            pen(QColor(80, 230, 80), 3);
            p.drawPolyline(QPolygonF{{x + w * .1, y + h * .55}, {x + w * .4, y + h * .85}, {x + w * .9, y + h * .15}});
            break;
        case Picture::Cross:
            pen(QColor(255, 80, 80), 3);
            p.drawLine(QPointF(x + w * .15, y + h * .15), QPointF(x + w * .85, y + h * .85));
            p.drawLine(QPointF(x + w * .85, y + h * .15), QPointF(x + w * .15, y + h * .85));
            break;
        case Picture::Plus:
            pen(QColor(80, 230, 80), 3);
            p.drawLine(QPointF(x + w * .5, y + h * .1), QPointF(x + w * .5, y + h * .9));
            p.drawLine(QPointF(x + w * .1, y + h * .5), QPointF(x + w * .9, y + h * .5));
            break;
        case Picture::Magnifier:
            pen(Qt::white, 2);
            p.drawEllipse(QRectF(x + w * .1, y + h * .1, w * .55, h * .55));
            pen(colour::Yellow, 3);
            p.drawLine(QPointF(x + w * .6, y + h * .6), QPointF(x + w * .9, y + h * .9));
            break;
        case Picture::Arrow:
            pen(colour::Yellow, 2.5);
            p.drawLine(QPointF(x + w * .1, y + h * .5), QPointF(x + w * .9, y + h * .5));
            p.drawPolyline(QPolygonF{{x + w * .45, y + h * .15}, {x + w * .1, y + h * .5}, {x + w * .45, y + h * .85}});
            break;
        case Picture::Printer:
            pen(Qt::white, 1.5);
            p.drawRect(QRectF(x + w * .3, y + h * .05, w * .4, h * .3));
            // The white outline pen set above stays in force for the filled parts that follow.
            p.setBrush(QColor(200, 200, 200));
            p.drawRoundedRect(QRectF(x + w * .05, y + h * .35, w * .9, h * .4), 2, 2);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(x + w * .25, y + h * .65, w * .5, h * .3));
            break;
        case Picture::Disk:
            p.setPen(QPen(Qt::white, 1.5));
            p.setBrush(QColor(60, 60, 60));
            p.drawRect(QRectF(x + w * .1, y + h * .1, w * .8, h * .8));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(x + w * .3, y + h * .1, w * .4, h * .3));
            break;
        case Picture::Stop:
            p.setPen(QPen(Qt::white, 1.5));
            p.setBrush(QColor(220, 30, 30));
            p.drawEllipse(r.adjusted(w * .05, h * .05, -w * .05, -h * .05));
            break;
    }
    p.restore();
}

}  // namespace

StyledButton::StyledButton(const std::string& caption, Picture picture, QWidget* parent)
    : QPushButton(toQ(caption), parent), picture_(picture) {
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(CaptionHeight);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    // Hover attributes make the widget repaint when the mouse enters or leaves, so the hovered
    // face appears and disappears.
    setAttribute(Qt::WA_Hover);
    WatchHeldKeys();
}

void StyledButton::setPicture(Picture picture) {
    picture_ = picture;
    update();
}

void StyledButton::setHint(const std::string& hint) { setToolTip(toQ(hint)); }

QSize StyledButton::sizeHint() const {
    const QFontMetrics fm(font());
    const bool hasPicture = picture_ != Picture::None || !icon().isNull();
    // With a caption 60 wide and a picture: 60 + 2 × Radius + 16 + 6. The height is the font's
    // line height plus 12, and never under 33.
    int w = fm.horizontalAdvance(text()) + 2 * Radius;
    if (hasPicture) w += PictureSize + (text().isEmpty() ? 0 : Gap);
    return {w, std::max(33, fm.height() + 12)};
}

void StyledButton::keyPressEvent(QKeyEvent* event) {
    if (!IsEnterPress(event)) return QPushButton::keyPressEvent(event);
    // A held key repeats its press; the button acts on the first one only.
    if (!IsRepeatedPress(event)) click();
    // Accepting the event keeps every Enter press, repeated or not, from reaching the parent
    // widget.
    event->accept();
}

void StyledButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool pressed = isDown();
    const bool hovered = underMouse();
    // Inset by one dot so that the 2-dot rim drawn on this rectangle stays inside the widget.
    const QRectF outer = QRectF(rect()).adjusted(1, 1, -1, -1);

    p.setPen(QPen(colour::Yellow, 2));
    p.setBrush(faceBrush(outer, isEnabled(), hovered, pressed));
    p.drawRoundedRect(outer, Radius, Radius);
    p.setPen(QPen(SkyBlue, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(outer.adjusted(2, 2, -2, -2), Radius - 2, Radius - 2);

    // The picture and caption are centred together; a press moves them down by a pixel.
    const QFontMetrics fm(font());
    const bool hasIcon = !icon().isNull();
    const bool hasPicture = picture_ != Picture::None || hasIcon;
    const int textWidth = fm.horizontalAdvance(text());
    const int total = textWidth + (hasPicture ? PictureSize + (text().isEmpty() ? 0 : Gap) : 0);
    const int shift = pressed ? 1 : 0;
    // On a button 120 wide with a caption 60 wide and a picture, the total is 82 and the left edge
    // 19, or 20 while pressed.
    int left = (width() - total) / 2 + shift;
    const int middle = height() / 2 + shift;

    if (hasPicture) {
        const QRect pic(left, middle - PictureSize / 2, PictureSize, PictureSize);
        if (hasIcon)
            icon().paint(&p, pic, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        else
            drawPicture(p, picture_, pic);
        left += PictureSize + Gap;
    }
    if (!text().isEmpty()) {
        // The text box spans the full height from the shift, so vertical centring puts the caption
        // in the middle and a press lowers it by one dot.
        const QRect textRect(left, shift, textWidth + 2, height());
        p.setPen(QColor(0, 0, 0, 170));
        // The shadow goes first, one dot down and to the right in translucent black, and the
        // caption is drawn over it.
        p.drawText(textRect.translated(1, 1), Qt::AlignVCenter | Qt::AlignLeft, text());
        p.setPen(isEnabled() ? QColor(Qt::white) : QColor(170, 170, 190));
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    // Focus shows as a dotted ring inside the sky-blue line.
    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 120), 1, Qt::DotLine));
        p.drawRoundedRect(outer.adjusted(4, 4, -4, -4), Radius - 4, Radius - 4);
    }
}

}  // namespace plat
