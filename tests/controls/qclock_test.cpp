/*
 * Tests the TQClock widget: its defaults, its time text in 12- and 24-hour forms, the order of its
 * second, minute and hour callbacks, its painting, and its own timer. Most tests pin the time with
 * plat::SetClock and call TimerTick directly through TickAt instead of waiting for the timer. The
 * fixture's TearDown clears the pinned time. Record hooks all three callbacks into one events
 * list, so the firing order across a run of ticks can be compared.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <string>
#include <vector>

#include "controls/qclock.h"
#include "platform/clock.h"
#include "platform/font.h"

namespace {

// Date and milliseconds stay fixed, so the cases differ only in hour, minute and second.
plat::DateTime At(int hour, int minute, int second) { return {2026, 3, 14, hour, minute, second, 0}; }

class QClockTest : public ::testing::Test {
protected:
    void TearDown() override { plat::SetClock(std::nullopt); }

    // One tick of `clock` at the given time of day.
    static void TickAt(TQClock& clock, int hour, int minute, int second) {
        // The time is set first because the tick reads it. Calling TimerTick directly keeps the
        // tests off the one-second timer.
        plat::SetClock(At(hour, minute, second));
        clock.TimerTick();
    }

    // Records the events of `clock` in the order they fire, checking that each names the clock.
    void Record(TQClock& clock) {
        auto note = [this, &clock](const char* name) {
            return [this, &clock, name](TQClock& sender) {
                EXPECT_EQ(&sender, &clock);
                events.emplace_back(name);
            };
        };
        clock.OnSecond = note("second");
        clock.OnMinute = note("minute");
        clock.OnHour = note("hour");
    }

    std::vector<std::string> events;
};

// How the main window sets its clock.
void MainWindowLook(TQClock& clock) {
    clock.resize(153, 29);
    clock.SetFontname("Arial");
    clock.SetFontcolor(QColor(0, 255, 0));
    clock.SetFontstyle(plat::fsBold);
    clock.SetFontsize(18);
    clock.SetClkFaceColor(Qt::black);
    clock.SetSeconds(true);
    clock.SetMilitary(false);
}

TEST_F(QClockTest, StartsWithItsDefaultsAndARunningOneSecondTimer) {
    TQClock clock;
    EXPECT_EQ(clock.size(), QSize(96, 22));
    EXPECT_EQ(clock.Fontname(), "Arial");
    EXPECT_EQ(clock.Fontcolor(), QColor(Qt::black));
    EXPECT_EQ(clock.Fontstyle(), plat::fsBold);
    EXPECT_EQ(clock.Fontsize(), 10);
    EXPECT_EQ(clock.ClkFaceColor(), QApplication::palette().color(QPalette::Button));
    EXPECT_TRUE(clock.Seconds());
    EXPECT_FALSE(clock.Military());
    EXPECT_EQ(clock.CurrentTime(), "");
    // The timer is already running at construction with a 1000 ms interval, before the widget is
    // ever shown.
    EXPECT_TRUE(clock.clocktimer->isActive());
    EXPECT_EQ(clock.clocktimer->interval(), 1000);
}

TEST_F(QClockTest, TickBuildsTheTimeTextIn12And24HourFormsWithAndWithoutSeconds) {
    struct Case {
        int hour, minute, second;
        bool seconds, military;
        const char* shown;
    };
    // In the 12-hour form, hours 0 to 11 keep two digits and AM, 12 stays 12 PM, and 13 to 23 drop
    // twelve without a leading zero, so 13:05:07 shows as 1:05.07 PM. The 24-hour form keeps two
    // hour digits and no suffix.
    const Case cases[] = {
        {0, 0, 0, true, false, "00:00.00 AM"},   // midnight keeps 00
        {0, 5, 7, true, false, "00:05.07 AM"},
        {1, 0, 0, true, false, "01:00.00 AM"},
        {9, 5, 7, true, false, "09:05.07 AM"},
        {11, 59, 59, true, false, "11:59.59 AM"},
        {12, 0, 0, true, false, "12:00.00 PM"},  // noon is PM and not brought down
        {12, 30, 0, true, false, "12:30.00 PM"},
        {13, 0, 0, true, false, "1:00.00 PM"},   // afternoon hours lose the leading zero
        {13, 5, 7, true, false, "1:05.07 PM"},
        {22, 10, 3, true, false, "10:10.03 PM"},
        {23, 59, 59, true, false, "11:59.59 PM"},
        {14, 7, 31, false, false, "2:07 PM"},
        {0, 7, 31, false, false, "00:07 AM"},
        {13, 5, 7, true, true, "13:05.07"},
        {0, 0, 0, true, true, "00:00.00"},
        {12, 0, 59, true, true, "12:00.59"},
        {14, 7, 31, false, true, "14:07"},
        {9, 7, 31, false, true, "09:07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        TQClock clock;
        clock.SetSeconds(c.seconds);
        clock.SetMilitary(c.military);
        TickAt(clock, c.hour, c.minute, c.second);
        EXPECT_EQ(clock.CurrentTime(), c.shown);
    }
}

TEST_F(QClockTest, SecondMinuteAndHourFireInThatOrderAsTheTimeRollsOver) {
    TQClock clock;
    Record(clock);
    TickAt(clock, 10, 59, 58);  // the first tick has nothing to compare with
    EXPECT_EQ(events, (std::vector<std::string>{"second"}));
    events.clear();
    TickAt(clock, 10, 59, 59);
    TickAt(clock, 11, 0, 0);
    TickAt(clock, 11, 0, 1);
    TickAt(clock, 11, 1, 0);
    // In this trace, 10:59:59 gives second; 11:00:00 gives second, minute and hour; 11:00:01 gives
    // second; and 11:01:00 gives second and minute. Within each tick, second comes before minute
    // and minute before hour.
    EXPECT_EQ(events, (std::vector<std::string>{"second", "second", "minute", "hour", "second", "second",
                                                "minute"}));
    EXPECT_EQ(clock.CurrentTime(), "11:01.00 AM");
}

TEST_F(QClockTest, NewMinuteAndHourFollowTheTimeShownNotTheSecondCount) {
    struct Case {
        const char* what;
        plat::DateTime before, after;
        bool minute, hour;
    };
    // A minute or hour event fires when the shown minute or hour differs from the previous tick's,
    // whatever the gap. From 10:40:30 to 10:25:31 the minute changes although the second field
    // moved by one; from 10:00:20 to 10:00:50 nothing changes although thirty seconds passed.
    const Case cases[] = {
        {"clock set back a quarter hour", At(10, 40, 30), At(10, 25, 31), true, false},
        {"tick delayed past more than a minute", At(10, 0, 20), At(10, 1, 30), true, false},
        {"tick delayed into the next hour", At(10, 59, 20), At(11, 0, 30), true, true},
        {"tick delayed within the minute", At(10, 0, 20), At(10, 0, 50), false, false},
        {"clock set back an hour", At(2, 30, 10), At(1, 30, 11), true, true},
        {"midnight", At(23, 59, 59), At(0, 0, 0), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TQClock clock;
        TickAt(clock, c.before.hour, c.before.minute, c.before.second);
        // The callbacks are hooked up after the first tick so only the tick under test is
        // recorded. The clear drops events left over from the previous case, since events belongs
        // to the fixture.
        Record(clock);
        events.clear();
        TickAt(clock, c.after.hour, c.after.minute, c.after.second);
        std::vector<std::string> expected{"second"};
        if (c.minute) expected.emplace_back("minute");
        if (c.hour) expected.emplace_back("hour");
        EXPECT_EQ(events, expected);
    }
}

TEST_F(QClockTest, PaintingOrHidingSecondsBetweenTicksLosesNoNewMinute) {
    TQClock clock;
    MainWindowLook(clock);
    Record(clock);
    TickAt(clock, 8, 14, 59);
    // grab paints the widget between ticks. The minute change at 8:15:00 must still be noticed,
    // and so must the one at 8:16:00 after seconds are hidden.
    clock.grab();
    TickAt(clock, 8, 15, 0);
    clock.SetSeconds(false);
    TickAt(clock, 8, 15, 59);
    TickAt(clock, 8, 16, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"second", "second", "minute", "second", "second", "minute"}));
    EXPECT_EQ(clock.CurrentTime(), "08:16 AM");
}

// The face filled with its colour and the time of drawing written at (1, 1) in the clock's font.
QImage Expected(const QSize& size, const QColor& face, const QColor& ink, const QFont& font, const char* text) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.fillRect(image.rect(), face);
    p.setPen(ink);
    p.setFont(font);
    p.drawText(image.rect().adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    return image;
}

QImage Render(TQClock& clock) {
    // The grab is converted to the format Expected builds, so both images share one format when
    // they are compared.
    return clock.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST_F(QClockTest, PaintsTheTimeOfDrawingInItsFontAndColoursOnItsFace) {
    TQClock clock;
    MainWindowLook(clock);
    plat::SetClock(At(13, 5, 7));
    // No tick has happened, so the painted text comes from the time read while drawing: 13:05:07,
    // shown in 12-hour form as 1:05.07 PM.
    const QImage shown = Render(clock);
    const QFont font = plat::MakeFont("Arial", 18, plat::fsBold);
    EXPECT_EQ(shown, Expected(clock.size(), Qt::black, QColor(0, 255, 0), font, "1:05.07 PM"));
    // The top-left pixel lies outside the text rectangle, which starts at (1, 1), so it shows the
    // face colour.
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(clock.CurrentTime(), "");  // drawing is no tick

    clock.SetMilitary(true);
    clock.SetClkFaceColor(Qt::darkBlue);
    clock.SetFontcolor(Qt::yellow);
    clock.SetFontstyle(plat::fsItalic);
    clock.SetFontsize(12);
    // The font name stays Arial from MainWindowLook. The new style, size and colours appear on the
    // next grab without any tick.
    EXPECT_EQ(Render(clock), Expected(clock.size(), Qt::darkBlue, Qt::yellow,
                                      plat::MakeFont("Arial", 12, plat::fsItalic), "13:05.07"));
}

TEST_F(QClockTest, TicksByItselfAboutOneSecondAfterConstructionEvenWhenNotShown) {
    plat::SetClock(At(13, 5, 7));
    TQClock clock;
    int seconds = 0;
    clock.OnSecond = [&seconds](TQClock&) { ++seconds; };
    // Three seconds leave slack over the 1000 ms interval, and the loop stops as soon as the first
    // tick writes the text.
    const QDeadlineTimer deadline(3000);
    while (clock.CurrentTime().empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(clock.CurrentTime(), "1:05.07 PM");
    // Exactly one OnSecond fires, and the clock ticked even though the widget was never shown.
    EXPECT_EQ(seconds, 1);
    EXPECT_FALSE(clock.isVisible());
}

}  // namespace
