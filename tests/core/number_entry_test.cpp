/*
 * Checks both directions between a typed number and its value. Parsing accepts an optional sign,
 * one point or comma and spaces around the number. The text made from a float must parse back to
 * that same float.
 */
#include "settings/NumberEntry.h"

#include <gtest/gtest.h>

TEST(NumberEntry, ReadsAPointOrACommaAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1100,5", true, 1100.5}, {"1100.5", true, 1100.5}, {" 42 ", true, 42},
        {"0", true, 0},           {"-2,25", true, -2.25},   {"+3", true, 3},
        {",5", true, 0.5},        {"7.", true, 7},          {"-.5", true, -0.5},
        {"", false, 0},           {"   ", false, 0},        {"abc", false, 0},
        {"1.100,5", false, 0},    {"1,100.5", false, 0},    {"1e3", false, 0},
        {"12 l/min", false, 0},   {"1 000", false, 0},      {"-", false, 0},
        {",", false, 0},          {"--1", false, 0},        {"0x10", false, 0},
        {"inf", false, 0},        {"nan", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // 99 is none of the expected values, so a refused entry that still wrote its result would
        // show.
        double value = 99;
        EXPECT_EQ(ParseNumberEntry(c.text, value), c.ok);
        EXPECT_DOUBLE_EQ(value, c.ok ? c.value : 99) << "a refused entry leaves the value";
    }
    double value = 0;
    // 400 nines exceed the largest double, about 1.8e308, so well-formed digits alone are not
    // enough.
    EXPECT_FALSE(ParseNumberEntry(std::string(400, '9'), value)) << "beyond any double";
}

TEST(NumberEntry, ShowsTheValuePlainly) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "0"},   {-0.0f, "0"},      {1100.5f, "1100.5"}, {450.0f, "450"},
        {0.1f, "0.1"}, {-2.25f, "-2.25"}, {1e7f, "10000000"},  {123.456f, "123.456"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatNumberEntry(c.value), c.text);
        // What is shown reads back as the same float.
        double back = 0;
        ASSERT_TRUE(ParseNumberEntry(FormatNumberEntry(c.value), back));
        // The parsed double 0.1 is not equal to 0.1f, so it is rounded to float before comparing.
        EXPECT_EQ(static_cast<float>(back), c.value == 0 ? 0.0f : c.value);
    }
}
