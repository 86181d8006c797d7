/*
 * Pins the platform clock to a fixed instant, reads it twice to show each read advances one
 * millisecond, then checks the stored text round-trips and garbage parses to nothing.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"

TEST(Clock, FixedInstantAdvancesAndRoundTripsThroughStoredText) {
    plat::SetClock(plat::DateTime{2026, 10, 5, 9, 5, 7, 42});
    const plat::DateTime a = plat::Now();
    const plat::DateTime b = plat::Now();
    plat::SetClock(std::nullopt);
    EXPECT_EQ(a.toDbText(), "2026-10-05 09:05:07.042");
    EXPECT_EQ(b.msec, 43);
    EXPECT_EQ(plat::DateTime::fromDbText(a.toDbText()), a);
    EXPECT_FALSE(plat::DateTime::fromDbText("garbage").has_value());
}
