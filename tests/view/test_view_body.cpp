// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The view's request-body reader, without a server: strict JSON, one object,
// and numbers read exactly into the command's ranges, rounded as the
// command rounds its options.
#include <string>

#include <gtest/gtest.h>

#include "body.h"
#include "values.h"

namespace
{

using yxptz::PAN_TILT_DEGREES;
using yxptz::Range;
using yxptz::SPEED;
using yxptz::ZOOM_ABSOLUTE;
using yxptz::view::Body;

// Values nest to sixteen levels, the body's object among them; one more is
// refused, in an object and in an array alike.
TEST(ViewBody, NestsToItsDepthLimitAndNoFurther)
{
    // Builds a body of exactly the given number of nested containers. The outer object is the
    // first level, so both loops start at 1 and add one opener and one closer fewer than that:
    // nested(3, "[", "]") gives {"a":[[1]]}. The innermost 1 is not counted as a level.
    auto nested = [](int levels, const char *open, const char *close) {
        std::string text = "{\"a\":";
        for (int i = 1; i < levels; ++i)
            text += open;
        text += "1";
        for (int i = 1; i < levels; ++i)
            text += close;
        return text + "}";
    };
    // Both pairs deduce to the same type, since std::pair takes the literals as const char
    // pointers whatever their lengths; that lets them share one braced list.
    for (const auto &[open, close] : {std::pair{"{\"b\":", "}"}, std::pair{"[", "]"}}) {
        EXPECT_TRUE(Body(nested(16, open, close)).ok()) << open;
        const Body deeper(nested(17, open, close));
        EXPECT_FALSE(deeper.ok()) << open;
        // Checking the message as well as the refusal shows that depth was the cause, not a slip
        // in the text built above.
        EXPECT_NE(deeper.problem().find("nested too deeply"), std::string::npos)
            << deeper.problem();
    }
}

TEST(ViewBody, TakesOneStrictJsonObject)
{
    const struct {
        // A std::string rather than a pointer, so that a row can hold a raw NUL byte by giving its
        // length; a plain literal would end at that byte.
        std::string text;
        const char *problem; // a part of the message; nullptr: read
    } cases[] = {
        {"{}", nullptr},
        {" \r\n\t{ \"pan\" : -1.5e+1 , \"name\" : \"x\" } \n", nullptr},
        {"{\"a\":{\"b\":[1,[],{\"c\":null}],\"d\":true},\"e\":false}", nullptr},
        {"", "no body"},
        {" \r\n\t ", "no body"},
        {"[1,2]", "not a JSON object"},
        {"\"pan\"", "not a JSON object"},
        {"pan", "not a JSON object"},
        {"{\"pan\":1}{\"pan\":2}", "more after the object"},
        {"{\"pan\":1} x", "more after the object"},
        {"{\"pan\":1,\"pan\":2}", "a second member \"pan\""},
        {"{\"a\":{\"b\":1,\"b\":1}}", "a second member \"b\""},
        {"{\"pan\":1 /* turn */}", "not JSON"},
        {"{\"pan\":1 // turn\n}", "not JSON"},
        {"{'pan':1}", "not JSON"},
        {"{\"name\":'gate'}", "not JSON"},
        {"{\"pan\":1,}", "not JSON"},
        {"{\"pan\"}", "not JSON"},
        {"{\"pan\":}", "not JSON"},
        {"{\"pan\":1", "not JSON"},
        {"{\"pan\":01}", "not JSON"},
        {"{\"pan\":+1}", "not JSON"},
        {"{\"pan\":.5}", "not JSON"},
        {"{\"pan\":1.}", "not JSON"},
        {"{\"pan\":1e}", "not JSON"},
        {"{\"pan\":-}", "not JSON"},
        {"{\"pan\":NaN}", "not JSON"},
        {"{\"pan\":Infinity}", "not JSON"},
        {"{\"pan\":tru}", "not JSON"},
        {"{\"name\":\"ab\\u0000cd\"}", "NUL"},
        {std::string("{\"name\":\"ab\0cd\"}", 15), "not UTF-8"},
        {"{\"name\":\"a\tb\"}", "a control character"},
        {"{\"name\":\"\\ud800\"}", "surrogate"},
        {"{\"name\":\"\\udc00x\"}", "surrogate"},
        {"{\"name\":\"\\x41\"}", "unknown escape"},
        {"{\"name\":\"\\u12\"}", "four hex digits"},
        {"{\"name\":\"open}", "closing quote"},
        {"{\"pan\":1}\xff", "not UTF-8"},
        {std::string(20, '[') + std::string(20, ']'), "not a JSON object"},
        {"{\"a\":" + std::string(20, '[') + std::string(20, ']') + "}", "nested too deeply"},
    };
    for (const auto &one : cases) {
        const Body body(one.text);
        if (!one.problem) {
            EXPECT_TRUE(body.ok()) << one.text << " -> " << body.problem();
        } else {
            EXPECT_FALSE(body.ok()) << one.text;
            // Only a part of the message is compared, so the rest of its wording may change
            // without breaking the table. The part must still tell one cause of refusal from
            // another.
            EXPECT_NE(body.problem().find(one.problem), std::string::npos)
                << one.text << " -> " << body.problem();
        }
    }
}

TEST(ViewBody, ReadsStringsWithEveryEscape)
{
    Body body("{\"name\":\"q\\\" b\\\\ s\\/ \\b\\f\\n\\r\\t \\u00e9 \\ud83d\\ude00 \u00e9\"}");
    std::string name;
    ASSERT_TRUE(body.string("name", true, &name)) << body.problem();
    EXPECT_EQ(name, "q\" b\\ s/ \b\f\n\r\t \u00e9 \U0001F600 \u00e9");
}

TEST(ViewBody, ReadsNumbersExactlyIntoTheCommandsRanges)
{
    // Each row goes through both readers. A step is 1/65536, so 0.00000762939453125 is exactly
    // half a step. 360.000001 lies about 0.07 of a step above 360 and rounds back onto the limit;
    // 360.00001 lies about 0.66 above, rounds up to the next step and is refused. The range
    // therefore applies to the rounded value, not to the text.
    const struct {
        const char *json;
        const char *decimal; // the same value as the command reads it; nullptr: out of range
        Range range;
    } cases[] = {
        {"15", "15", PAN_TILT_DEGREES},
        {"1.5e1", "15", PAN_TILT_DEGREES},
        {"150E-1", "15", PAN_TILT_DEGREES},
        {"0.15e+2", "15", PAN_TILT_DEGREES},
        {"-1.2345678E1", "-12.345678", PAN_TILT_DEGREES},
        // Halves of a step round away from zero, as the command rounds.
        {"0.00000762939453125", "0.00000762939453125", PAN_TILT_DEGREES},
        {"-7.62939453125e-6", "-0.00000762939453125", PAN_TILT_DEGREES},
        {"7.62939453124e-6", "0.00000762939453124", PAN_TILT_DEGREES},
        {"1e-400", "0", PAN_TILT_DEGREES},
        {"-0", "0", PAN_TILT_DEGREES},
        {"360", "360", PAN_TILT_DEGREES},
        {"3.60000001e2", "360.000001", PAN_TILT_DEGREES}, // rounds to 360
        {"3.6000001e2", nullptr, PAN_TILT_DEGREES},       // 360.00001 does not
        {"360.00001", nullptr, PAN_TILT_DEGREES},
        {"400", nullptr, PAN_TILT_DEGREES},
        {"1e400", nullptr, PAN_TILT_DEGREES},
        {"18446744073709551616", nullptr, PAN_TILT_DEGREES},
        {"99999999999999999999999", nullptr, PAN_TILT_DEGREES},
        {"-99999999999999999999999e-20", "-999.99999999999999999999", PAN_TILT_DEGREES},
        {"1.7", nullptr, ZOOM_ABSOLUTE},
        {"1e0", "1", ZOOM_ABSOLUTE},
        {"-0.00001", nullptr, ZOOM_ABSOLUTE},
        {"400", nullptr, SPEED},
        {"0.5", "0.5", SPEED},
    };
    for (const auto &one : cases) {
        Body body(std::string("{\"value\":") + one.json + "}");
        ASSERT_TRUE(body.ok()) << one.json;
        // A marker that no row reads as its value, so the check at the end of the loop can tell
        // that a refused number left the output untouched.
        YXPTZFixed read = 0x7FFFFFFF;
        const bool in_range = body.fixed("value", one.range, &read);
        YXPTZFixed expected = 0;
        std::string message;
        // A null decimal stops here without calling read_fixed, so the row counts as refused by
        // the command.
        const bool command_takes =
            one.decimal && yxptz::read_fixed("value", one.decimal, one.range, &expected, &message);
        // The two verdicts are compared with each other, not with the table alone. A row with a
        // decimal may thus be refused as well, provided both readers refuse it, as with
        // -999.99999999999999999999.
        EXPECT_EQ(in_range, command_takes) << one.json << ": " << body.problem() << message;
        if (in_range && command_takes) {
            EXPECT_EQ(read, expected) << one.json;
        }
        if (!in_range) {
            EXPECT_NE(body.problem().find("\"value\" is out of range ("), std::string::npos)
                << body.problem();
            EXPECT_EQ(read, 0x7FFFFFFF) << "written although refused: " << one.json;
        }
    }
}

TEST(ViewBody, ReadsWholeNumbersExactly)
{
    // What counts is the value, not how it is written: 0.5e1 is 5 and is read, 1e-1 is 0.1 and is
    // not whole. 18446744073709551617 is 2^64 + 1, which would wrap to an acceptable 1 if the
    // reader cut it to 64 bits.
    const struct {
        const char *json;
        gint64 value;        // when read
        const char *problem; // nullptr: read
    } cases[] = {
        {"7", 7, nullptr},
        {"1e2", 100, nullptr},
        {"100.0", 100, nullptr},
        {"0.5e1", 5, nullptr},
        {"2147483647", 2147483647, nullptr},
        {"1.5", 0, "is not a whole number"},
        {"1e-1", 0, "is not a whole number"},
        {"\"7\"", 0, "is not a whole number"},
        {"true", 0, "is not a whole number"},
        {"0", 0, "is out of range (1 to 2147483647)"},
        {"-1", 0, "is out of range"},
        {"2147483648", 0, "is out of range"},
        {"18446744073709551617", 0, "is out of range"},
        {"1e1000000", 0, "is out of range"},
    };
    for (const auto &one : cases) {
        Body body(std::string("{\"number\":") + one.json + "}");
        gint64 value = -1;
        // Both limits belong to the range: 2147483647 is read, and 2147483648 and 0 are refused.
        const bool read = body.whole("number", 1, G_MAXINT32, &value);
        EXPECT_EQ(read, one.problem == nullptr) << one.json << ": " << body.problem();
        if (read) {
            EXPECT_EQ(value, one.value) << one.json;
        } else {
            EXPECT_NE(body.problem().find(one.problem), std::string::npos) << body.problem();
        }
    }
    // A member that is not there gets a message of its own, distinct from a wrong kind or a value
    // out of range.
    Body absent("{}");
    gint64 value = 0;
    EXPECT_FALSE(absent.whole("number", 1, 9, &value));
    EXPECT_EQ(absent.problem(), "\"number\" is missing");
}

TEST(ViewBody, NamesTheFirstProblemOfItsMembers)
{
    Body body("{\"pan\":\"90\",\"zoom\":2,\"speed\":null}");
    std::string name;
    YXPTZFixed value = 0;
    bool flag = false;
    // This looks at the member names alone, so it passes although "pan" holds a string and "speed"
    // a null.
    EXPECT_TRUE(body.only({"pan", "zoom", "speed"}));
    EXPECT_FALSE(body.fixed("pan", PAN_TILT_DEGREES, &value));
    // Zoom 2 is refused too, yet the message checked next is still the one about "pan": a later
    // failure does not replace the first.
    EXPECT_FALSE(body.fixed("zoom", ZOOM_ABSOLUTE, &value));
    EXPECT_EQ(body.problem(), "\"pan\" is not a number");

    // A fresh Body for each message, because one that has failed keeps its first problem.
    Body unknown("{\"pan\":1,\"pna\":2}");
    EXPECT_FALSE(unknown.only({"pan"}));
    EXPECT_EQ(unknown.problem(), "unknown member \"pna\"");

    // The number 1 does not stand in for true.
    Body kinds("{\"stop\":1,\"name\":2}");
    EXPECT_FALSE(kinds.boolean("stop", &flag));
    EXPECT_EQ(kinds.problem(), "\"stop\" is not true or false");
    Body strings("{\"name\":2}");
    EXPECT_FALSE(strings.string("name", true, &name));
    EXPECT_EQ(strings.problem(), "\"name\" is not a string");
}

} // namespace
