#include "controls/qclock.h"

#include <QPaintEvent>
#include <QPainter>
#include <cstdio>

#include "platform/form.h"
#include "platform/qtext.h"

namespace {

std::string TwoDigits(int n) {
    char buf[12];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

}  // namespace

TQClock::TQClock(QWidget* parent) : QWidget(parent), clkfacecolor_(palette().color(QPalette::Button)) {
    resize(96, 22);
    setAttribute(Qt::WA_OpaquePaintEvent);
    clocktimer = new QTimer(this);
    clocktimer->setInterval(1000);
    plat::Connect(clocktimer, &QTimer::timeout, this, [this] { TimerTick(); });
    clocktimer->start();
}

void TQClock::SetFontname(const std::string& name) {
    fontname_ = name;
    update();
}

void TQClock::SetFontcolor(const QColor& colour) {
    fontcolor_ = colour;
    update();
}

void TQClock::SetFontstyle(plat::TFontStyles style) {
    fontstyle_ = style;
    update();
}

void TQClock::SetFontsize(int points) {
    fontsize_ = points;
    update();
}

void TQClock::SetClkFaceColor(const QColor& colour) {
    clkfacecolor_ = colour;
    update();
}

void TQClock::SetSeconds(bool shown) {
    seconds_ = shown;
    update();
}

void TQClock::SetMilitary(bool military) {
    military_ = military;
    update();
}

std::string TQClock::TimeText(const plat::DateTime& t) const {
    // Only the afternoon hours are brought down, and they lose their leading zero; 00 to 12 keep it.
    const bool afternoon = !military_ && t.hour > 12;
    std::string text = (afternoon ? std::to_string(t.hour - 12) : TwoDigits(t.hour)) + ":" + TwoDigits(t.minute);
    if (seconds_) text += "." + TwoDigits(t.second);
    if (!military_) text += t.hour >= 12 ? " PM" : " AM";
    return text;
}

void TQClock::TimerTick() {
    const plat::DateTime now = plat::Now();
    // The shown minute and hour are compared, not the second count: a clock set back within the hour
    // brings no new hour, and a tick delayed by a long operation in this thread loses none.
    const bool newHour = lasttick && lasttick->hour != now.hour;
    const bool newMinute = newHour || (lasttick && lasttick->minute != now.minute);
    lasttick = now;
    currenttime_ = TimeText(now);
    if (OnSecond) OnSecond(*this);
    if (OnMinute && newMinute) OnMinute(*this);
    if (OnHour && newHour) OnHour(*this);
    if (seconds_ || newMinute) update();
}

void TQClock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), clkfacecolor_);
    p.setPen(fontcolor_);
    p.setFont(plat::MakeFont(fontname_, fontsize_, fontstyle_));
    // Built from the time of drawing, which may be later than the last tick.
    p.drawText(rect().adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               plat::toQ(TimeText(plat::Now())));
}
