/*
 * Writes and reads DateTime as fixed-width database text. Now reads the system clock unless
 * SetClock fixed it; a fixed clock moves on 1 ms per call, so readings stay distinct and rising.
 */
#include "platform/clock.h"

#include <QDateTime>
#include <cstdio>

namespace plat {

namespace {
std::optional<QDateTime> fixedClock;

DateTime fromQt(const QDateTime& t) {
    const QDate d = t.date();
    const QTime c = t.time();
    return {d.year(), d.month(), d.day(), c.hour(), c.minute(), c.second(), c.msec()};
}
}  // namespace

std::string DateTime::toDbText() const {
    char buf[40];
    // Zero padding and three-digit milliseconds keep the text fixed-width, so four-digit-year
    // texts sort in time order.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", year, month, day, hour, minute,
                  second, msec);
    return buf;
}

std::optional<DateTime> DateTime::fromDbText(const std::string& text) {
    DateTime t;
    const int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d.%d", &t.year, &t.month, &t.day, &t.hour,
                              &t.minute, &t.second, &t.msec);
    // At least year, month and day must parse; a date alone is accepted, and the unread time
    // fields keep their initial values.
    if (n < 3) return std::nullopt;
    return t;
}

DateTime Now() {
    if (!fixedClock) return fromQt(QDateTime::currentDateTime());
    const DateTime now = fromQt(*fixedClock);
    *fixedClock = fixedClock->addMSecs(1);
    return now;
}

void SetClock(std::optional<DateTime> fixed) {
    // An empty argument returns Now to the system clock.
    if (!fixed) {
        fixedClock.reset();
        return;
    }
    fixedClock = QDateTime(QDate(fixed->year, fixed->month, fixed->day),
                           QTime(fixed->hour, fixed->minute, fixed->second, fixed->msec));
}

}  // namespace plat
