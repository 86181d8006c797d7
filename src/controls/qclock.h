#pragma once
// A small digital clock: the time of day written on a filled face, refreshed every second by the
// program's one timer.
#include <QColor>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/font.h"

class TQClock : public QWidget {
    Q_OBJECT
public:
    using NotifyEvent = std::function<void(TQClock& sender)>;

    // 96 x 22 pixels, "Arial" 10 bold in black on the button-face colour, seconds shown, 12-hour;
    // the timer runs from here on.
    explicit TQClock(QWidget* parent = nullptr);

    // Each setter stores the value and repaints.
    const std::string& Fontname() const { return fontname_; }
    void SetFontname(const std::string& name);
    QColor Fontcolor() const { return fontcolor_; }
    void SetFontcolor(const QColor& colour);
    plat::TFontStyles Fontstyle() const { return fontstyle_; }
    void SetFontstyle(plat::TFontStyles style);
    int Fontsize() const { return fontsize_; }  // points
    void SetFontsize(int points);
    QColor ClkFaceColor() const { return clkfacecolor_; }
    void SetClkFaceColor(const QColor& colour);
    bool Seconds() const { return seconds_; }
    void SetSeconds(bool shown);
    // 24-hour display without AM/PM.
    bool Military() const { return military_; }
    void SetMilitary(bool military);

    // The time text built at the last tick; empty until the first.
    const std::string& CurrentTime() const { return currenttime_; }

    // Called with the clock during a tick: every second, then when a new minute and a new hour
    // have begun since the previous tick.
    NotifyEvent OnSecond;
    NotifyEvent OnMinute;
    NotifyEvent OnHour;

    // The text shown for the time of day of `t` under the current Seconds and Military settings.
    std::string TimeText(const plat::DateTime& t) const;

    // Runs every 1000 ms.
    void TimerTick();

    QTimer* clocktimer;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<plat::DateTime> lasttick;
    std::string fontname_ = "Arial";
    QColor fontcolor_ = Qt::black;
    plat::TFontStyles fontstyle_ = plat::fsBold;
    int fontsize_ = 10;
    QColor clkfacecolor_;
    bool seconds_ = true;
    bool military_ = false;
    std::string currenttime_;
};
