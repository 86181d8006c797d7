#pragma once
// The one clock of the program. Tests set it so that ids, dates and times are known in advance.
#include <optional>
#include <string>

namespace plat {

struct DateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;

    // Stored form of date-time columns: local time "YYYY-MM-DD HH:MM:SS.zzz" (text order is time order).
    std::string toDbText() const;
    static std::optional<DateTime> fromDbText(const std::string& text);
    bool operator==(const DateTime&) const = default;
};

DateTime Now();

// Tests: make Now() answer this instant (and then advance by one millisecond per call so that
// successive instants differ); nullopt returns to the real local time.
void SetClock(std::optional<DateTime> fixed);

}  // namespace plat
