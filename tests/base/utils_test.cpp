/*
 * Checks the string and number helpers: session ids built from the clock, splitting a delimited
 * record with GetToken and its global tokenrest, case changes, decimal conversion both ways, and
 * one-based character searches. The session id tests pin the clock through ClockGuard, so each
 * expected id can be worked out from a known instant.
 */
#include <gtest/gtest.h>

#include <climits>

#include "base/utils.h"
#include "platform/clock.h"
#include "platform/errors.h"

namespace {

// Holds a fixed time for the guard's lifetime. The destructor passes std::nullopt so the fixed
// time never outlasts the scope that set it.
struct ClockGuard {
    explicit ClockGuard(plat::DateTime t) { plat::SetClock(t); }
    ~ClockGuard() { plat::SetClock(std::nullopt); }
};

// The year is fixed at 2025 and does not appear in the id. For example, 1/1 00:00:00.000 gives the
// digits 110000, which is 1ADB0 in hex.
std::string IdAt(int month, int day, int hour, int minute, int second, int msec) {
    ClockGuard clock({2025, month, day, hour, minute, second, msec});
    return NewSessionId();
}

}  // namespace

TEST(NewSessionId, JoinsTheUnpaddedPartsAndWritesThemInHex) {
    EXPECT_EQ(IdAt(1, 1, 0, 0, 0, 0), "1ADB0");            // 110000
    EXPECT_EQ(IdAt(12, 31, 23, 59, 59, 999), "11EAB61CCBF");  // 1231235959999, the longest
    EXPECT_EQ(IdAt(3, 7, 9, 5, 2, 45), "39E92D");             // 3795245
    // Unpadded parts run together: two instants can share an id.
    EXPECT_EQ(IdAt(1, 11, 10, 0, 0, 0), IdAt(11, 1, 10, 0, 0, 0));
}

TEST(NewSessionId, SuccessiveCallsReadTheClockAgain) {
    ClockGuard clock({2025, 6, 15, 12, 30, 45, 0});
    const std::string a = NewSessionId();
    const std::string b = NewSessionId();
    // With the clock held still, the second id is one more than the first: 6151230450 becomes
    // 6151230451.
    EXPECT_EQ(a, "16EA453F2");  // 6151230450
    EXPECT_EQ(b, "16EA453F3");
}

TEST(GetToken, SplitsAtTheFirstDelimiterAndKeepsTheRest) {
    struct Case {
        std::string s, token, restOfS, tokenrestAfter;
    };
    const Case cases[] = {
        {"EN|123|ABC", "EN", "123|ABC", "123|ABC"},
        {"ABC|", "ABC", "", ""},
        {"|ABC", "", "ABC", "ABC"},
        {"ABC", "ABC", "", "earlier"},  // no delimiter: tokenrest untouched
        {"", "", "", "earlier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        // This is reset before each case so the last column shows whether GetToken wrote
        // tokenrest. Only a split at a delimiter writes it; a string without one is returned whole
        // and leaves s empty.
        tokenrest = "earlier";
        std::string s = c.s;
        EXPECT_EQ(GetToken(s, '|'), c.token);
        EXPECT_EQ(s, c.restOfS);
        EXPECT_EQ(tokenrest, c.tokenrestAfter);
    }
}

TEST(GetToken, WalksARecordFieldByFieldAndSplitsPastByte255) {
    std::string s = "EN||KD7ABC|x";
    // Each call takes one field off the front, and the doubled bar yields an empty field. The last
    // field, x, has no delimiter, so tokenrest keeps the x that the third call left in it.
    EXPECT_EQ(GetToken(s, '|'), "EN");
    EXPECT_EQ(GetToken(s, '|'), "");
    EXPECT_EQ(GetToken(s, '|'), "KD7ABC");
    EXPECT_EQ(GetToken(s, '|'), "x");
    EXPECT_EQ(tokenrest, "x");

    // With a 300-byte field, the delimiter sits past position 255 and must still split the string.
    const std::string longField(300, 'a');
    s = longField + "|tail";
    EXPECT_EQ(GetToken(s, '|'), longField);
    EXPECT_EQ(s, "tail");
}

TEST(ProperCase, UpperCasesTheFirstLetterOfEachWord) {
    // A letter is upper-cased when it begins the text or follows an ASCII space or punctuation,
    // and lower-cased otherwise. Digits, control characters and bytes of 128 and above start no
    // word, so 3rd keeps its lower-case r.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"JOHN SMITH", "John Smith"},
        {"o'neil", "O'Neil"},
        {"mary-ann", "Mary-Ann"},
        {"st. louis", "St. Louis"},
        {"mcdonald", "Mcdonald"},
        {"3rd street", "3rd Street"},
        {"(test)", "(Test)"},
        {"a_b", "A_B"},
        {"x~y{z@w", "X~Y{Z@W"},                 // edges of the punctuation ranges
        {"a\tb", "A\tb"},                       // a control character starts no word
        {"\xC3\xA9MILE dupont", "\xC3\xA9mile Dupont"},  // bytes of 128 and above stay, start no word
        {"\xC3\x89T\xC3\x89", "\xC3\x89t\xC3\x89"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ProperCase(in), out) << in;
}

TEST(UpperNonEmpty, UpperCasesAsciiLettersOnly) {
    EXPECT_EQ(UpperNonEmpty("ny"), "NY");
    EXPECT_EQ(UpperNonEmpty(""), "");
    EXPECT_EQ(UpperNonEmpty("kd7abc \xC3\xA9"), "KD7ABC \xC3\xA9");
}

TEST(IntToText, WritesDecimalWithSign) {
    EXPECT_EQ(IntToText(-5), "-5");
    EXPECT_EQ(IntToText(0), "0");
    EXPECT_EQ(IntToText(INT32_MAX), "2147483647");
    EXPECT_EQ(IntToText(INT32_MIN), "-2147483648");
}

TEST(TextToInt64, ReadsSignedDecimalText) {
    // Empty text reads as 0. One leading sign and leading zeros are accepted, and both int64
    // limits are reached exactly.
    const std::pair<std::string, std::int64_t> cases[] = {
        {"", 0},
        {"12", 12},
        {"+12", 12},
        {"-12", -12},
        {"007", 7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TextToInt64(in), out) << in;
}

TEST(TextToInt64, RaisesAConversionErrorForAnythingElse) {
    // Surrounding spaces, a lone or doubled sign, hex prefixes, a fraction, and values one past
    // either int64 limit all raise.
    for (const std::string s : {"abc", "12a", " 12", "12 ", "-", "+", "+-1", "--1", "0x1F", "$1F", "1.5",
                                "9223372036854775808", "-9223372036854775809"}) {
        SCOPED_TRACE(s);
        try {
            TextToInt64(s);
            ADD_FAILURE() << "no error";
        } catch (const plat::ConvertError& e) {
            // The error message must quote the offending text in double quotes.
            EXPECT_NE(std::string(e.what()).find("\"" + s + "\""), std::string::npos) << e.what();
        }
    }
}

TEST(LastCharPos, FindsTheLastMatchOneBased) {
    // Positions are one-based and 0 means no match; in a.b.c the last dot is the fourth character.
    EXPECT_EQ(LastCharPos(".", "a.b.c"), 4);
    EXPECT_EQ(LastCharPos(".", "CVexport.db"), 9);
    EXPECT_EQ(LastCharPos(".", "abc"), 0);
    EXPECT_EQ(LastCharPos(".", ""), 0);
    EXPECT_EQ(LastCharPos("..", "a..b"), 0);  // a pattern of two characters never matches
    EXPECT_EQ(LastCharPos("", "a.b"), 0);
    // With 254 characters before it, the dot sits at position 255, the highest one that can still
    // be reported.
    EXPECT_EQ(LastCharPos(".", std::string(254, 'a') + ".x"), 255);
    // Past the 8-bit index the match cannot be named: none rather than a wrapped position.
    EXPECT_EQ(LastCharPos(".", std::string(255, 'a') + ".x"), 0);
}

TEST(FirstDigitPos, FindsTheFirstDigitOneBased) {
    // Positions count from 1 and 0 means no digit; in JOHN 0 the digit is sixth, because the space
    // counts as a character.
    EXPECT_EQ(FirstDigitPos("KD7ABC"), 3);
    EXPECT_EQ(FirstDigitPos("SMITH"), 0);
    EXPECT_EQ(FirstDigitPos(""), 0);
    EXPECT_EQ(FirstDigitPos("9"), 1);
    EXPECT_EQ(FirstDigitPos("JOHN 0"), 6);
}
