// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The parts of the yxptz command that need no library: decimal conversion
// and the reading of the command line.
#include <climits>
#include <cstdio>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "args.h"
#include "decimal.h"
#include "fixed.h"
#include "json.h"
#include "text.h"
#include "values.h"

using namespace yxptz;

namespace
{

// Ranges here are in raw 16.16 steps, not whole units, so this one spans the entire 32-bit word
// and leaves the type itself as the only limit.
constexpr Range FULL{INT32_MIN, INT32_MAX};

// One input with its expected outcome. The loop compares the value only when the status is ok; in
// the other rows the 0 is a filler that is not looked at.
struct DecimalCase {
    const char *text;
    ParseStatus status;
    std::int64_t value; // raw 16.16 when ok
};

// Full 16.16 range; the command's own ranges are narrower.
TEST(DecimalToFixed, ConvertsExactlyWithHalvesAwayFromZero)
{
    // The expected word is the text times 65536, rounded: 12.34 gives 808714.24, so 808714. At the
    // upper end, 32767.99999237060546874 lies just under INT32_MAX plus half a step and still
    // rounds down, while a last digit of 5 makes it an exact half that rounds to 2^31 and no
    // longer fits. The last row has too many digits for the type and a stray letter: bad syntax
    // must win over bad range, so the reader has to look at the whole text before it reports a
    // range error.
    const DecimalCase cases[] = {
        {"0", ParseStatus::ok, 0},
        {"-0", ParseStatus::ok, 0},
        {"1", ParseStatus::ok, 0x10000},
        {"-1", ParseStatus::ok, -0x10000},
        {"+1.5", ParseStatus::ok, 0x18000},
        {".5", ParseStatus::ok, 0x8000},
        {"5.", ParseStatus::ok, 0x50000},
        {"007.250", ParseStatus::ok, 0x74000},
        {"0.1", ParseStatus::ok, 6554},   // 6553.6
        {"-0.1", ParseStatus::ok, -6554}, // symmetric
        {"12.34", ParseStatus::ok, 808714},
        // Exact halves of a step (1/131072 = 0.00000762939453125) round
        // away from zero: 0.5 -> 1, 1.5 -> 2, 2.5 -> 3 (not 2, as to even).
        {"0.00000762939453125", ParseStatus::ok, 1},
        {"-0.00000762939453125", ParseStatus::ok, -1},
        {"0.00002288818359375", ParseStatus::ok, 2},
        {"0.00003814697265625", ParseStatus::ok, 3},
        {"-0.00003814697265625", ParseStatus::ok, -3},
        // Just below and just above a half: decided by the last digit.
        {"0.00000762939453124999999999", ParseStatus::ok, 0},
        {"0.00000762939453125000000001", ParseStatus::ok, 1},
        {"-0.000001", ParseStatus::ok, 0},
        {"0.99999999999999999999", ParseStatus::ok, 0x10000},
        {"1.000000000000000000000000000000000000001", ParseStatus::ok, 0x10000},
        // The limits of the type.
        {"32767.9999847412109375", ParseStatus::ok, INT32_MAX},
        {"32767.99999237060546874", ParseStatus::ok, INT32_MAX},
        {"32767.99999237060546875", ParseStatus::out_of_range, 0},
        {"32768", ParseStatus::out_of_range, 0},
        {"-32768", ParseStatus::ok, INT32_MIN},
        {"-32768.00000762939453124", ParseStatus::ok, INT32_MIN},
        {"-32768.00000762939453125", ParseStatus::out_of_range, 0},
        {"99999999999999999999999999", ParseStatus::out_of_range, 0},
        {"-99999999999999999999999999.5", ParseStatus::out_of_range, 0},
        // Not decimal numbers.
        {"", ParseStatus::malformed, 0},
        {"-", ParseStatus::malformed, 0},
        {"+", ParseStatus::malformed, 0},
        {".", ParseStatus::malformed, 0},
        {"-.", ParseStatus::malformed, 0},
        {"--1", ParseStatus::malformed, 0},
        {"+-1", ParseStatus::malformed, 0},
        {"1.2.3", ParseStatus::malformed, 0},
        {"1,5", ParseStatus::malformed, 0},
        {"1e3", ParseStatus::malformed, 0},
        {"0x10", ParseStatus::malformed, 0},
        {" 1", ParseStatus::malformed, 0},
        {"1 ", ParseStatus::malformed, 0},
        {"inf", ParseStatus::malformed, 0},
        {"nan", ParseStatus::malformed, 0},
        {"1_000", ParseStatus::malformed, 0},
        {"\xd9\xa1", ParseStatus::malformed, 0}, // an Arabic-Indic one
        {"99999999999999999999999x", ParseStatus::malformed, 0},
    };
    for (const DecimalCase &c : cases) {
        SCOPED_TRACE(c.text);
        // A marker that no row expects as a result. A refused text must leave the output as it
        // was, so finding the marker afterwards shows that nothing was written.
        YXPTZFixed value = 0x5A5A5A5A;
        EXPECT_EQ(fixed_from_decimal_nearest(c.text, FULL, &value), c.status);
        EXPECT_EQ(value, c.status == ParseStatus::ok ? c.value : 0x5A5A5A5A);
    }
}

TEST(DecimalToFixed, AppliesTheRangeToTheRoundedValue)
{
    // Rounding comes first, then the range check. With a limit of 65536 steps, 1.000007 is
    // 65536.46 steps and rounds onto the limit, while 1.00000763 is 65536.50004 steps, becomes
    // 65537 and is refused. Checking the unrounded number instead would refuse the first one too.
    YXPTZFixed value = 0;
    const YXPTZFixed one = 0x10000;
    EXPECT_EQ(fixed_from_decimal_nearest("1", {-one, one}, &value), ParseStatus::ok);
    EXPECT_EQ(fixed_from_decimal_nearest("-1", {-one, one}, &value), ParseStatus::ok);
    // Rounds down onto the limit.
    EXPECT_EQ(fixed_from_decimal_nearest("1.000007", {-one, one}, &value), ParseStatus::ok);
    // The call for -1 left -65536 in the variable, so this also shows that the last call did write
    // its result.
    EXPECT_EQ(value, one);
    // Rounds up past it.
    EXPECT_EQ(fixed_from_decimal_nearest("1.00000763", {-one, one}, &value),
              ParseStatus::out_of_range);
    EXPECT_EQ(fixed_from_decimal_nearest("-1.00000763", {-one, one}, &value),
              ParseStatus::out_of_range);
    // -0.00001 is -0.655 of a step and rounds to -1, below the limit of 0. A smaller negative such
    // as -0.000001 would round to 0 and pass.
    EXPECT_EQ(fixed_from_decimal_nearest("-0.00001", {0, one}, &value), ParseStatus::out_of_range);
}

TEST(DecimalToScaled, ReadsOtherScales)
{
    // The same rounding with a scale of 1000, as for seconds read into milliseconds: 1.0005
    // becomes 1000.5 and then 1001. At the upper limit, 86400.0004 becomes 86400000.4 and rounds
    // back onto it, while 86400.0005 is an exact half, rounds to 86400001 and is refused.
    std::int64_t value = 0;
    EXPECT_EQ(decimal_to_scaled("1.0005", 1000, 0, 100000, &value), ParseStatus::ok);
    EXPECT_EQ(value, 1001);
    EXPECT_EQ(decimal_to_scaled("0.0004999", 1000, 0, 100000, &value), ParseStatus::ok);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(decimal_to_scaled("86400.0004", 1000, 0, 86400000, &value), ParseStatus::ok);
    EXPECT_EQ(decimal_to_scaled("86400.0005", 1000, 0, 86400000, &value),
              ParseStatus::out_of_range);
    // Products beyond 64 bits are out of range, never wrapped.
    for (const char *text : {"5000000000", "4000000000", "-4000000000", "999999999999.9"})
        EXPECT_EQ(decimal_to_scaled(text, 4000000000u, INT64_MIN, INT64_MAX, &value),
                  ParseStatus::out_of_range)
            << text;
    // The counterpart to the refused products: -2^31 times 2^32 - 1 is -9223372034707292160, which
    // is 2^31 above INT64_MIN. A reader that refused large factors without working out the product
    // would fail here.
    EXPECT_EQ(decimal_to_scaled("-2147483648", 4294967295u, INT64_MIN, INT64_MAX, &value),
              ParseStatus::ok);
    EXPECT_EQ(value, -2147483648LL * 4294967295LL);
}

TEST(ParseInteger, TakesWholeNumbersOnly)
{
    // A leading sign is part of the syntax, so "-1" is a well-formed number outside the range, not
    // a malformed one. Both limits are inclusive.
    std::int64_t value = 0;
    EXPECT_EQ(parse_integer("2147483647", 1, INT32_MAX, &value), ParseStatus::ok);
    EXPECT_EQ(value, INT32_MAX);
    EXPECT_EQ(parse_integer("+3", 1, 9, &value), ParseStatus::ok);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(parse_integer("2147483648", 1, INT32_MAX, &value), ParseStatus::out_of_range);
    EXPECT_EQ(parse_integer("0", 1, INT32_MAX, &value), ParseStatus::out_of_range);
    EXPECT_EQ(parse_integer("-1", 1, INT32_MAX, &value), ParseStatus::out_of_range);
    // "1.0" and "1." have a whole value but are still malformed: a decimal point is refused
    // whatever follows it.
    for (const char *text : {"1.0", "1.", ".5", "", "-", "1x", "one"})
        EXPECT_EQ(parse_integer(text, 0, 9, &value), ParseStatus::malformed) << text;
}

TEST(FormatFixed, WritesShortExactText)
{
    // By default the text has at most five decimals, rounded, with trailing zeros dropped. The
    // word 0x000C570A is 808714 / 65536 = 12.339996, which comes out as 12.34. One step is
    // 0.0000152587890625 and is written as 0.00002.
    EXPECT_EQ(format_fixed(0), "0");
    EXPECT_EQ(format_fixed(0x18000), "1.5");
    EXPECT_EQ(format_fixed(-0x10000), "-1");
    EXPECT_EQ(format_fixed(-0x8000), "-0.5");
    EXPECT_EQ(format_fixed(1), "0.00002");
    EXPECT_EQ(format_fixed(-1), "-0.00002");
    EXPECT_EQ(format_fixed(0x000C570A), "12.34");
    EXPECT_EQ(format_fixed(INT32_MAX), "32767.99998");
    EXPECT_EQ(format_fixed(INT32_MIN), "-32768");
    // The second argument lowers the number of decimals. With 0 decimals the rounding can carry
    // into the whole part, as 0.5 does to 1, and a negative value that rounds to nothing is
    // written as "0", without a sign.
    EXPECT_EQ(format_fixed(0x000C570A, 1), "12.3");
    EXPECT_EQ(format_fixed(0x8000, 0), "1"); // half away from zero
    EXPECT_EQ(format_fixed(-0x8000, 0), "-1");
    EXPECT_EQ(format_fixed(0x7FFF, 0), "0");
    EXPECT_EQ(format_fixed(-0x7FFF, 0), "0");
}

TEST(FormatFixed, ReadsBackAsTheSameWord)
{
    // The counter has 64 bits because the last addition goes past INT32_MAX, which would overflow
    // a 32-bit counter. The stride is odd, so over the roughly 429000 rounds the low 16 bits pass
    // through all 65536 fractions.
    for (std::int64_t raw = INT32_MIN; raw <= INT32_MAX; raw += 10007) {
        // Beside each sampled word, test its neighbour and a word almost half a unit away. Near
        // the top these sums can exceed the type, so they are checked before the cast below.
        for (std::int64_t v : {raw, raw + 1, raw + 32767}) {
            if (v > INT32_MAX)
                continue;
            const YXPTZFixed value = static_cast<YXPTZFixed>(v);
            YXPTZFixed back = 0;
            // Five decimals are enough to get the word back: the text is off by at most 0.000005,
            // less than half a step (0.0000076), so the nearest step is still the original one.
            // ASSERT ends the test at the first mismatch instead of reporting it for up to a
            // million words.
            ASSERT_EQ(fixed_from_decimal_nearest(format_fixed(value), FULL, &back),
                      ParseStatus::ok);
            ASSERT_EQ(back, value) << format_fixed(value);
        }
    }
}

// Every converter of 16.16 values the tools use, on the same inputs: the
// decimal reader of the command, the JSON number reader of the view, and
// the conversions of doubles, floats and whole numbers. Nearest step and
// halves away from zero everywhere; the text readers refuse what the range
// cannot hold, the double saturates short of YX_PTZ_MOVEMENT_NO_VALUE, the
// float gives nothing.
TEST(Fixed, EveryConverterOnTheSameInputs)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The largest double below half a step. The double converter must round it to 0, but narrowing
    // it to float gives exactly 2^-17, which rounds away from zero to 1.
    const double below_half_step = std::nextafter(0x1p-17, 0.0);
    using Word = std::optional<std::int64_t>;
    // Stands for "no word": a text that was refused or a float that gave nothing.
    const Word none;
    // One number in every form the converters take. The columns differ only where the converters
    // may disagree, mainly at the ends of the type: for 32767.9999847412109375 the text gives
    // INT32_MAX, the double stops at INT32_MAX - 1, and the float has already become 32768 and
    // gives nothing. Just below -32768, the text is refused, while the double saturates and the
    // float has become exactly -32768.
    const struct {
        const char *decimal;
        const char *json;
        double value; // also as a float
        // Set for some of the rows with a whole number; the others skip the integer conversion.
        std::optional<gint32> whole;
        // Also the expected result of the integer conversion in rows that have one.
        Word from_text; // both readers, over the whole type
        // Not optional, because this converter returns a word for any input: infinities go to the
        // ends and NaN becomes 0.
        std::int64_t from_double;
        Word from_float;
    } cases[] = {
        {"0", "0", 0.0, 0, 0, 0, 0},
        {"-0", "-0.0e-0", -0.0, std::nullopt, 0, 0, 0},
        {"1.5", "15E-1", 1.5, std::nullopt, 0x18000, 0x18000, 0x18000},
        {"-12.25", "-1.225e1", -12.25, std::nullopt, -0xC4000, -0xC4000, -0xC4000},
        {"45", "4.5E+1", 45.0, 45, 45 << 16, 45 << 16, 45 << 16},
        {"-360", "-360", -360.0, -360, -360 * 65536, -360 * 65536, -360 * 65536},
        // Halves of a step round away from zero: 0.5 -> 1, 1.5 -> 2, 2.5 -> 3.
        {"0.00000762939453125", "7.62939453125e-6", 0x1p-17, std::nullopt, 1, 1, 1},
        {"-0.00000762939453125", "-7.62939453125E-6", -0x1p-17, std::nullopt, -1, -1, -1},
        {"0.00002288818359375", "2.288818359375e-5", 0x3p-17, std::nullopt, 2, 2, 2},
        {"0.00003814697265625", "3.814697265625e-5", 0x5p-17, std::nullopt, 3, 3, 3},
        {"0.000003814697265625", "3.814697265625e-6", 0x1p-18, std::nullopt, 0, 0, 0},
        // Just below a half; as a float it is the half itself.
        {"0.0000076293945312499999", "7.6293945312499999e-6", below_half_step, std::nullopt, 0, 0,
         1},
        {"0.1", "1e-1", 0.1, std::nullopt, 6554, 6554, 6554},
        {"0.000000000000000000001", "1e-21", 1e-21, std::nullopt, 0, 0, 0},
        // Exact in double, unlike the library's single-precision conversion.
        {"128.0000152587890625", "1.280000152587890625e2", 128.0000152587890625, std::nullopt,
         0x800001, 0x800001, 0x800001},
        // The ends of the type.
        {"32767.9999847412109375", "3.27679999847412109375e4", 32767.9999847412109375, std::nullopt,
         INT32_MAX, INT32_MAX - 1, none},
        {"32768", "3.2768e4", 32768.0, std::nullopt, none, INT32_MAX - 1, none},
        {"-32768", "-32768", -32768.0, -32768, INT32_MIN, INT32_MIN, INT32_MIN},
        {"-32768.00000762939453125", "-3276800000762939453125e-17", -32768.00000762939453125,
         std::nullopt, none, INT32_MIN, INT32_MIN},
        {"99999999999999999999", "1e400", inf, std::nullopt, none, INT32_MAX - 1, none},
        {"-99999999999999999999", "-1e999999999999999999999", -inf, std::nullopt, none, INT32_MIN,
         none},
        {"nan", "NaN", std::nan(""), std::nullopt, none, 0, none},
    };
    const Range full{INT32_MIN, INT32_MAX};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.decimal);
        // Takes either text reader, as both have the same parameters, and turns every status but
        // ok into an empty result. This table therefore does not tell malformed text from a value
        // out of range; the tests of the single readers do.
        const auto read = [&](auto reader, const char *text) -> Word {
            YXPTZFixed word = 0;
            return reader(text, full, &word) == ParseStatus::ok ? Word(word) : none;
        };
        EXPECT_EQ(read(fixed_from_decimal_nearest, c.decimal), c.from_text);
        EXPECT_EQ(read(fixed_from_json_number_nearest, c.json), c.from_text) << c.json;
        EXPECT_EQ(fixed_from_double_nearest(c.value), c.from_double);
        // The narrowing to float happens here, before the converter sees the value, so the float
        // column describes the rounded float and not the double in the table.
        const std::optional<YXPTZFixed> from_float =
            fixed_from_float_nearest(static_cast<float>(c.value));
        EXPECT_EQ(from_float ? Word(*from_float) : none, c.from_float);
        if (c.whole) {
            EXPECT_EQ(fixed_from_int(*c.whole), c.from_text);
        }
        // Each word back: exactly as a double, and as its text.
        if (c.from_text) {
            const auto text_word = static_cast<YXPTZFixed>(*c.from_text);
            // An exact comparison of doubles is right here: a 32-bit word fits the 53-bit
            // significand of a double, and scaling by 65536 changes only the exponent.
            EXPECT_EQ(fixed_to_double(text_word) * 65536.0, static_cast<double>(text_word));
            // The temporary string from format_fixed lives until the end of the full expression,
            // so its pointer stays valid while the reader runs.
            EXPECT_EQ(read(fixed_from_decimal_nearest, format_fixed(text_word).c_str()),
                      c.from_text);
        }
    }
}

// The JSON reader takes JSON's own number syntax and nothing else, applies
// the range to the rounded value and never wraps.
TEST(Fixed, JsonNumbersKeepToTheirSyntaxAndRange)
{
    // JSON is stricter than the command's own decimal syntax: a leading plus, leading zeros, and a
    // point without digits on both sides are accepted by the decimal reader but malformed here.
    for (const char *text : {"",         "-",         "+1",  "01",  "-01", ".5",    "1.",
                             "1.e5",     "1e",        "1e+", "1E-", " 1",  "1 ",    "0x10",
                             "Infinity", "-Infinity", "1,5", "1_0", "--1", "1e5.5", "\xd9\xa1"}) {
        YXPTZFixed word = 0x5A5A5A5A;
        EXPECT_EQ(fixed_from_json_number_nearest(text, PAN_TILT_DEGREES, &word),
                  ParseStatus::malformed)
            << text;
        EXPECT_EQ(word, 0x5A5A5A5A);
    }
    // Both texts are 5003 characters long but have small values: the first rounds to 0, the second
    // is 1e2 with a zero-padded exponent. The length of a number must not decide whether it is
    // accepted.
    const std::string tiny = "0." + std::string(5000, '0') + "9";
    const std::string long_exponent = "1e" + std::string(5000, '0') + "2";
    // The limit for pan and tilt is 360 degrees, checked after rounding: 360.0000076293945312 is
    // just under half a step above it and rounds back, while 360.00000762939453125 is the exact
    // half and is refused. 4294967296e-5 has 2^32 as its digits, which a 32-bit accumulator would
    // turn into 0. A zero stays zero under any exponent, so a huge exponent alone is no range
    // error.
    const struct {
        std::string text;
        Range range;
        ParseStatus status;
        YXPTZFixed word;
    } cases[] = {
        {"360", PAN_TILT_DEGREES, ParseStatus::ok, 360 << 16},
        {"3.6e2", PAN_TILT_DEGREES, ParseStatus::ok, 360 << 16},
        {"360.0000076293945312", PAN_TILT_DEGREES, ParseStatus::ok, 360 << 16},
        {"360.00000762939453125", PAN_TILT_DEGREES, ParseStatus::out_of_range, 0},
        {"-1e-7", ZOOM_ABSOLUTE, ParseStatus::ok, 0},
        {"-1e-5", ZOOM_ABSOLUTE, ParseStatus::out_of_range, 0},
        {"100000e-5", SPEED, ParseStatus::ok, 0x10000},
        {"1e5", PAN_TILT_DEGREES, ParseStatus::out_of_range, 0},
        {"4294967296e-5", PAN_TILT_DEGREES, ParseStatus::out_of_range, 0}, // not 0 by wrapping
        {"0e999999999999999999999999", PAN_TILT_DEGREES, ParseStatus::ok, 0},
        {tiny, PAN_TILT_DEGREES, ParseStatus::ok, 0},
        {long_exponent, PAN_TILT_DEGREES, ParseStatus::ok, 100 << 16},
    };
    for (const auto &c : cases) {
        // Cut to 40 characters, because two of the texts would fill the failure output with
        // thousands of zeros.
        SCOPED_TRACE(c.text.substr(0, 40));
        YXPTZFixed word = 0x5A5A5A5A;
        EXPECT_EQ(fixed_from_json_number_nearest(c.text, c.range, &word), c.status);
        EXPECT_EQ(word, c.status == ParseStatus::ok ? c.word : 0x5A5A5A5A);
    }
}

// --- the command line ----------------------------------------------------

struct Parsed {
    ParseResult result;
    Command command;
    // The usage message or the help page, depending on the result. The tests also stream it into
    // failure messages, to show why a command line was refused.
    std::string text;
};

// Puts the program name in front, so a test lists only what follows it. The array has no null
// pointer after its last element, so the parser must go by the count. Only pointers are held here:
// strings built by a test must outlive the call. Each call starts from a new Command, so one
// command line cannot leave fields set for the next.
Parsed parse(std::vector<const char *> args)
{
    args.insert(args.begin(), "yxptz");
    Parsed parsed;
    parsed.result = parse_command_line(static_cast<int>(args.size()), args.data(), &parsed.command,
                                       &parsed.text);
    return parsed;
}

TEST(CommandLine, ReadsAnAbsoluteMove)
{
    // A value that starts with a dash, such as -10.5, is taken as the argument of the option
    // before it and not as another option. The options accept both "--name value" and
    // "--name=value". Numbers end up as 16.16 words (10.5 is 0xA8000) and the timeout in seconds
    // as milliseconds.
    const Parsed p = parse({"move", "abs", "--pan", "45", "--tilt", "-10.5", "--zoom", "0.5",
                            "--speed=1", "--wait", "--timeout", "2.5"});
    // The fields mean something only after a successful parse, so the test stops here if the line
    // was refused.
    ASSERT_EQ(p.result, ParseResult::run) << p.text;
    EXPECT_EQ(p.command.action, Action::move_absolute);
    EXPECT_EQ(p.command.move.pan, 45 << 16);
    EXPECT_EQ(p.command.move.tilt, -0xA8000);
    EXPECT_EQ(p.command.move.zoom, 0x8000);
    EXPECT_EQ(p.command.move.speed, 0x10000);
    EXPECT_TRUE(p.command.wait);
    EXPECT_EQ(p.command.timeout_ms, 2500);
    EXPECT_EQ(p.command.channel, 1);
    EXPECT_FALSE(p.command.json);
}

TEST(CommandLine, LeavesOutWhatIsNotGiven)
{
    const Parsed p = parse({"move", "rel", "-t", "0.25", "-u"});
    ASSERT_EQ(p.result, ParseResult::run) << p.text;
    EXPECT_EQ(p.command.action, Action::move_relative);
    // An axis that was not given holds a special value and not 0, because 0 is a valid position or
    // distance.
    EXPECT_EQ(p.command.move.pan, YX_PTZ_MOVEMENT_NO_VALUE);
    EXPECT_EQ(p.command.move.zoom, YX_PTZ_MOVEMENT_NO_VALUE);
    EXPECT_EQ(p.command.move.tilt, 0x4000);
    EXPECT_TRUE(p.command.move.unitless);
}

TEST(CommandLine, TakesCommonOptionsBeforeOrAfterTheCommand)
{
    // Options shared by the commands work on either side of the command word. Naming a channel
    // also turns off all_channels.
    Parsed p = parse({"--channel", "2", "--json", "status", "--unitless", "--native-zoom"});
    ASSERT_EQ(p.result, ParseResult::run) << p.text;
    EXPECT_EQ(p.command.action, Action::status);
    EXPECT_EQ(p.command.channel, 2);
    EXPECT_FALSE(p.command.all_channels);
    EXPECT_TRUE(p.command.json);
    EXPECT_TRUE(p.command.move.unitless);
    EXPECT_TRUE(p.command.native_zoom);

    // When an option is given twice, before and after the command, the later one wins.
    p = parse({"-c", "2", "info", "-c", "3"});
    ASSERT_EQ(p.result, ParseResult::run) << p.text;
    EXPECT_EQ(p.command.channel, 3);

    // Without a channel, info covers all of them.
    p = parse({"info"});
    ASSERT_EQ(p.result, ParseResult::run) << p.text;
    EXPECT_TRUE(p.command.all_channels);
}

TEST(CommandLine, ReadsTheOtherCommands)
{
    Parsed p = parse({"move", "cont", "--pan", "-0.5", "--for", "1.5"});
    ASSERT_EQ(p.result, ParseResult::run) << p.text;
    EXPECT_EQ(p.command.action, Action::move_continuous);
    EXPECT_EQ(p.command.move.pan, -0x8000);
    EXPECT_EQ(p.command.duration_ms, 1500);

    // Naming one group of axes limits the stop to it; naming none stops both.
    p = parse({"stop", "--zoom"});
    ASSERT_EQ(p.result, ParseResult::run) << p.text;
    EXPECT_FALSE(p.command.stop_pan_tilt);
    EXPECT_TRUE(p.command.stop_zoom);
    p = parse({"stop"});
    EXPECT_TRUE(p.command.stop_pan_tilt && p.command.stop_zoom);

    p = parse({"queue", "poll"});
    ASSERT_EQ(p.result, ParseResult::run) << p.text;
    EXPECT_EQ(p.command.action, Action::queue_poll);
    EXPECT_EQ(p.command.requests, std::vector<YXPTZControlQueueRequest>{YX_PTZ_CONTROL_QUEUE_POLL});
    // The word "request" is both the action and the first entry of the list. The words after it
    // add further requests, kept in the order given, so three arguments after the action give four
    // entries.
    p = parse({"queue", "request", "query", "poll", "drop"});
    ASSERT_EQ(p.result, ParseResult::run) << p.text;
    EXPECT_EQ(p.command.requests,
              (std::vector<YXPTZControlQueueRequest>{
                  YX_PTZ_CONTROL_QUEUE_REQUEST_CONTROL, YX_PTZ_CONTROL_QUEUE_QUERY_POSITION,
                  YX_PTZ_CONTROL_QUEUE_POLL, YX_PTZ_CONTROL_QUEUE_DROP_CONTROL}));

    // A timeout of 0 is valid here, unlike a 0 for --for of a continuous move. The timeout is in
    // seconds and may have a fraction, while the interval is a whole number of milliseconds.
    p = parse({"wait", "--timeout", "0", "--interval", "50"});
    ASSERT_EQ(p.result, ParseResult::run) << p.text;
    EXPECT_EQ(p.command.timeout_ms, 0);
    EXPECT_EQ(p.command.interval_ms, 50);

    p = parse({"home", "--speed", "0.25"});
    ASSERT_EQ(p.result, ParseResult::run) << p.text;
    EXPECT_EQ(p.command.move.speed, 0x4000);

    EXPECT_EQ(parse({"demo"}).command.action, Action::demo);
}

TEST(CommandLine, TellsPresetNumbersFromNames)
{
    // For goto, digits mean a preset number and anything else a name.
    Parsed p = parse({"preset", "goto", "3"});
    ASSERT_EQ(p.result, ParseResult::run) << p.text;
    EXPECT_FALSE(p.command.preset.by_name);
    EXPECT_EQ(p.command.preset.number, 3);

    p = parse({"preset", "goto", "front door", "--speed", "1"});
    ASSERT_EQ(p.result, ParseResult::run) << p.text;
    EXPECT_TRUE(p.command.preset.by_name);
    EXPECT_EQ(p.command.preset.name, "front door");

    // With --name, digits are taken as a name, which is how a preset called "3" can be reached.
    p = parse({"preset", "remove", "--name", "3"});
    ASSERT_EQ(p.result, ParseResult::run) << p.text;
    EXPECT_TRUE(p.command.preset.by_name);
    EXPECT_EQ(p.command.preset.name, "3");

    // After "--" nothing is read as an option, so a name may start with a dash.
    p = parse({"preset", "add", "--", "-dash"});
    ASSERT_EQ(p.result, ParseResult::run) << p.text;
    EXPECT_EQ(p.command.preset.name, "-dash");

    // Adding a preset takes a name, so digits are kept as text here without --name.
    p = parse({"preset", "add", "42"});
    ASSERT_EQ(p.result, ParseResult::run) << p.text;
    EXPECT_TRUE(p.command.preset.by_name);
    EXPECT_EQ(p.command.preset.name, "42");
}

TEST(CommandLine, RefusesBadInputWithAPointerToHelp)
{
    // One byte over the limit of 63. It is declared outside the table because the table keeps only
    // a pointer to its characters.
    const std::string long_name(64, 'x');
    // Message and hint are looked for separately, each as a part of the text. Where a message ends
    // in a line break and "Try", it also shows that no suggestion was added: "st" is equally close
    // to two commands, and "xxfo" is too far from any. The limits depend on the other options too:
    // --pan 1.5 is fine in degrees but out of range with -u.
    const struct {
        std::vector<const char *> args;
        const char *message;
        const char *hint;
    } cases[] = {
        {{}, "missing command", "Try 'yxptz --help'."},
        {{"frobnicate"}, "unknown command 'frobnicate'", "Try 'yxptz --help'."},
        {{"--bogus", "info"}, "unknown option --bogus", "Try 'yxptz --help'."},
        {{"move"}, "'move' needs one of: abs, rel, cont", "Try 'yxptz move --help'."},
        {{"move", "spin"}, "unknown action 'spin' of 'move'", "Try 'yxptz move --help'."},
        {{"move", "abs"}, "give at least one of --pan, --tilt and --zoom", "yxptz move abs"},
        {{"move", "abs", "--pan", "400"}, "--pan: 400 is out of range (-360 to 360)", ""},
        {{"move", "abs", "-u", "--pan", "1.5"}, "--pan: 1.5 is out of range (-1 to 1)", ""},
        {{"move", "abs", "--pan", "1,5"}, "--pan: '1,5' is not a decimal number", ""},
        {{"move", "abs", "--zoom", "-0.1"}, "--zoom: -0.1 is out of range (0 to 1)", ""},
        {{"move", "rel", "--zoom", "-1.1"}, "--zoom: -1.1 is out of range (-1 to 1)", ""},
        {{"move", "abs", "--tilt", "1", "--speed", "2"}, "--speed: 2 is out of range", ""},
        {{"move", "abs", "--pan"}, "missing argument for --pan", ""},
        {{"move", "cont", "--pan", "0"}, "every speed is 0", "yxptz move cont"},
        {{"move", "cont", "--pan", "1", "--for", "0"}, "--for: 0 is out of range", ""},
        {{"status", "--channel", "0"}, "--channel: 0 is out of range", "Try 'yxptz status"},
        {{"--channel", "0", "status"}, "--channel: 0 is out of range", ""},
        {{"-c", "-1", "info"}, "--channel: -1 is out of range", ""},
        {{"-c", "one", "info"}, "--channel: 'one' is not a whole number", ""},
        {{"-c", "2147483648", "info"}, "out of range", ""},
        {{"status", "--bogus"}, "unknown option --bogus", "Try 'yxptz status --help'."},
        {{"info", "extra"}, "unexpected argument 'extra'", ""},
        {{"preset", "add"}, "missing NAME", "Try 'yxptz preset add --help'."},
        {{"preset", "add", "a", "b"}, "unexpected argument 'b'", ""},
        {{"preset", "add", ""}, "the preset name is empty", ""},
        {{"preset", "add", long_name.c_str()}, "longer than 63 bytes", ""},
        {{"preset", "add", "bad\xff"}, "not valid UTF-8", ""},
        {{"preset", "add", "tab\there"}, "control character", ""},
        {{"preset", "remove", "0"}, "preset number 0 is out of range", ""},
        {{"preset", "goto", "99999999999"}, "out of range", ""},
        {{"preset", "goto"}, "missing PRESET", ""},
        {{"wait", "--interval", "5"}, "--interval: '5' is not a whole number from 10", ""},
        {{"wait", "--timeout", "-1"}, "--timeout: -1 is out of range", ""},
        {{"queue", "grab"}, "unknown action 'grab' of 'queue'", ""},
        {{"queue", "request", "grab"}, "unknown request 'grab'", "yxptz queue request"},
        // The closest known word, where one is close.
        {{"stauts"}, "unknown command 'stauts' (did you mean 'status'?)", "Try 'yxptz --help'."},
        {{"presets", "list"}, "unknown command 'presets' (did you mean 'preset'?)", ""},
        {{"hlp"}, "unknown command 'hlp' (did you mean 'help'?)", ""},
        {{"stat"}, "unknown command 'stat' (did you mean 'status'?)", ""},
        {{"st"}, "unknown command 'st'\nTry", ""},     // status or stop
        {{"xxfo"}, "unknown command 'xxfo'\nTry", ""}, // two edits from info: too far
        {{"move", "ab"}, "unknown action 'ab' of 'move' (did you mean 'abs'?)", ""},
        {{"preset", "remvoe", "x"}, "(did you mean 'remove'?)", "yxptz preset --help"},
        {{"queue", "request", "pol"}, "unknown request 'pol' (did you mean 'poll'?)", ""},
        {{"move", "abs", "--spede", "1"},
         "unknown option --spede (did you mean '--speed'?)",
         "Try 'yxptz move abs --help'."},
        {{"move", "abs", "--pan", "-1", "--tlit=2"}, "--tlit=2 (did you mean '--tilt'?)", ""},
        {{"move", "abs", "-p", "-1", "--unitles"}, "--unitles (did you mean '--unitless'?)", ""},
        {{"--jsno", "info"},
         "unknown option --jsno (did you mean '--json'?)",
         "Try 'yxptz --help'."},
        {{"--verison"}, "(did you mean '--version'?)", ""},
        {{"status", "--frobnicate"}, "unknown option --frobnicate\nTry", ""},
    };
    for (const auto &c : cases) {
        const Parsed p = parse(c.args);
        SCOPED_TRACE(c.message);
        EXPECT_EQ(p.result, ParseResult::usage_error);
        EXPECT_NE(p.text.find(c.message), std::string::npos) << p.text;
        EXPECT_NE(p.text.find(c.hint), std::string::npos) << p.text;
    }
}

// Every invisible direction or format character is refused in a preset
// name, wherever the command line gives one.
TEST(CommandLine, RefusesInvisibleFormatCharactersInPresetNames)
{
    // Each character in UTF-8, with its code point as the error message writes it.
    const struct {
        const char *utf8;
        const char *code;
    } characters[] = {
        {"\xd8\x9c", "U+061C"},     {"\xe2\x80\x8e", "U+200E"}, {"\xe2\x80\x8f", "U+200F"},
        {"\xe2\x80\xaa", "U+202A"}, {"\xe2\x80\xab", "U+202B"}, {"\xe2\x80\xac", "U+202C"},
        {"\xe2\x80\xad", "U+202D"}, {"\xe2\x80\xae", "U+202E"}, {"\xe2\x81\xa6", "U+2066"},
        {"\xe2\x81\xa7", "U+2067"}, {"\xe2\x81\xa8", "U+2068"}, {"\xe2\x81\xa9", "U+2069"},
        {"\xe2\x80\xa8", "U+2028"}, {"\xe2\x80\xa9", "U+2029"}, {"\xef\xbb\xbf", "U+FEFF"},
    };
    for (const auto &c : characters) {
        // The character sits in the middle of the name, so a check of only the ends would miss it.
        const std::string name = std::string("gate") + c.utf8 + "etag";
        // The actions that only look up a preset refuse such names too, not just those that store
        // one.
        for (const char *action : {"add", "set", "remove", "goto"}) {
            SCOPED_TRACE(std::string(action) + " " + c.code);
            const Parsed p = parse({"preset", action, name.c_str()});
            EXPECT_EQ(p.result, ParseResult::usage_error);
            // The message gives the code point, since the character itself cannot be seen.
            EXPECT_NE(p.text.find(std::string("the preset name contains an invisible format "
                                              "character (") +
                                  c.code + ")"),
                      std::string::npos)
                << p.text;
        }
        // Shown escaped wherever text shows it.
        EXPECT_EQ(escape(name).find(c.utf8), std::string::npos) << c.code;
        std::string escaped = std::string("\\u") + (c.code + 2);
        for (char &ch : escaped)
            ch = static_cast<char>(g_ascii_tolower(ch));
        EXPECT_NE(escape(name).find(escaped), std::string::npos) << escape(name);
    }
}

TEST(CommandLine, GivesHelpForEveryCommand)
{
    // Help can be asked for before the command, after it, or with the word help. It takes
    // precedence over missing arguments: "move abs --help" names no axis and "preset goto --help"
    // no preset, yet both must give help and not a usage error.
    const struct {
        std::vector<const char *> args;
        const char *expected;
    } cases[] = {
        {{"--help"}, "preset goto PRESET"},
        {{"help"}, "queue request [REQUEST…]"},
        {{"move", "--help"}, "cont"},
        {{"preset", "-h"}, "goto PRESET"},
        {{"help", "queue"}, "poll"},
        {{"move", "abs", "--help"}, "--pan=P"},
        {{"help", "move", "cont"}, "--for=SECONDS"},
        {{"--help", "status"}, "--native-zoom"},
        {{"info", "-h"}, "--unitless"},
        {{"stop", "--help"}, "--pan-tilt"},
        {{"home", "--help"}, "--speed=S"},
        {{"preset", "list", "--help"}, "--channel=N"},
        {{"preset", "goto", "--help"}, "--name"},
        {{"queue", "request", "--help"}, "user group"},
        {{"wait", "--help"}, "--interval=MS"},
        {{"demo", "--help"}, "tour"},
    };
    for (const auto &c : cases) {
        const Parsed p = parse(c.args);
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(p.result, ParseResult::help) << p.text;
        EXPECT_NE(p.text.find("Usage:"), std::string::npos) << p.text;
        EXPECT_NE(p.text.find(c.expected), std::string::npos) << p.text;
    }
}

// Arguments echoed in messages: cut to a short prefix, with every control
// character and stray byte escaped, whatever the argument holds.
TEST(CommandLine, QuotesArgumentsSafelyInMessages)
{
    // These strings stay alive for the whole test, as the table below holds pointers into them.
    const std::string huge(100000, 'a');
    // Malformed only because of its very last character, so the reader goes through all of it
    // before the message quotes its start.
    const std::string huge_number = "0." + std::string(100000, '0') + "1x";
    const std::string huge_range = std::string(100000, '9');
    const std::string huge_option = "--" + huge;
    // Sixteen groups of four bytes, one over the limit for names. The excerpt is cut at 32
    // characters of the original, before escaping, so the message shows eight whole groups and is
    // longer than 32 characters itself.
    const std::string long_escapes = [] {
        std::string name;
        for (int i = 0; i < 16; ++i)
            name += "ab\x1b\a";
        return name; // 64 bytes
    }();
    // Some literals are split in two because a hex escape takes in every hex digit that follows:
    // "\x7fab" in one piece would be a single escape and not DEL followed by "ab". The rows cover
    // both stray bytes such as \x9b and valid UTF-8 that encodes a control character, such as
    // \xc2\x85.
    const struct {
        std::vector<const char *> args;
        const char *message; // escaped as it must appear
    } cases[] = {
        {{"preset", "add", huge.c_str()}, "the preset name 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa…' is"},
        {{"preset", "add", long_escapes.c_str()},
         "the preset name "
         "'ab\\e\\x07ab\\e\\x07ab\\e\\x07ab\\e\\x07ab\\e\\x07ab\\e\\x07ab\\e\\x07ab\\e\\x07…' "
         "is longer than 63 bytes"},
        {{"move", "abs", "--pan", "1\x1b[2J"}, "--pan: '1\\e[2J' is not a decimal number"},
        {{"move", "abs", "--pan", huge_number.c_str()}, "--pan: '0.00000000000000000000000000000"},
        {{"move", "abs", "--pan", huge_range.c_str()},
         "--pan: 99999999999999999999999999999999… is"},
        {{"-c", huge.c_str(), "info"}, "--channel: 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa…'"},
        {{"-c", huge_range.c_str(), "info"}, "--channel: 99999999999999999999999999999999… is out"},
        {{"preset", "goto", huge_range.c_str()}, "preset number 99999999999999999999999999999999…"},
        {{huge.c_str()}, "unknown command 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa…'"},
        {{"clear\x1b[2J\x9b\r"}, "unknown command 'clear\\e[2J\\x9b\\r'"},
        {{"move", "\x07spin"}, "unknown action '\\x07spin' of 'move'"},
        {{"queue", "poll",
          "gr\x7f"
          "ab"},
         "unknown request 'gr\\x7fab'"},
        {{"info", "new\nline\\"}, "unexpected argument 'new\\nline\\\\'"},
        {{"status", "--bo\x1bgus"}, "unknown option --bo\\egus"},
        {{huge_option.c_str(), "info"},
         "unknown option --aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa…"},
        {{"preset", "add", "x\xc2\x85y"}, "the preset name contains a control character"},
        {{"preset", "set",
          "\xc2\x9b"
          "31m"},
         "the preset name contains a control character"},
        {{"preset", "add", "\xc2\x80"}, "the preset name contains a control character"},
        {{"preset", "add", "\x7f"}, "the preset name contains a control character"},
    };
    for (const auto &c : cases) {
        const Parsed p = parse(c.args);
        SCOPED_TRACE(c.message);
        EXPECT_EQ(p.result, ParseResult::usage_error);
        EXPECT_NE(p.text.find(c.message), std::string::npos) << p.text;
        // Bounds the whole text, hint included, although some arguments have 100000 characters.
        EXPECT_LT(p.text.size(), 300u);
        // Only the line break before "Try" is a control character.
        const std::string first = p.text.substr(0, p.text.find("\nTry '"));
        // A cut in the middle of a multi-byte character, or a stray byte copied as it is, would
        // make the message invalid UTF-8.
        EXPECT_TRUE(g_utf8_validate(first.data(), static_cast<gssize>(first.size()), nullptr));
        EXPECT_FALSE(has_control(first)) << first;
    }

    // The characters around the C1 range and the invisible format
    // characters stay names.
    for (const char *name : {"caf\xc3\xa9", "\xc2\xa0nbsp", "\xe2\x80\xa7", "\xe2\x80\xaf",
                             "\xe2\x81\xa5", "\xef\xbb\xbe"}) {
        // These are the direct neighbours of the refused characters, such as U+2027 before U+2028,
        // U+202F after U+202E and U+FEFE before U+FEFF. A refused range that is one too wide fails
        // here.
        const Parsed p = parse({"preset", "add", name});
        EXPECT_EQ(p.result, ParseResult::run) << p.text;
    }
}

// Every C0 and C1 control character and DEL is a \u escape in a JSON string;
// the characters beside the C1 range are not.
TEST(Json, EscapesEveryControlCharacter)
{
    // Runs one past the last C1 character, so that U+00A0 checks the upper edge. Printable ASCII
    // is skipped below; DEL is not.
    for (gunichar c = 0; c <= 0xA0; ++c) {
        if (c >= 0x20 && c < 0x7F)
            continue;
        // g_unichar_to_utf8 writes up to six bytes and no terminator, so the returned length is
        // what marks the end.
        char utf8[8] = {};
        const gint length = g_unichar_to_utf8(c, utf8);
        // Building the string with its length keeps the NUL of the first round, where a plain C
        // string would be empty. The brackets show that the text around the character survives.
        const std::string quoted = json_quote("<" + std::string(utf8, length) + ">");
        // Inside this loop the name hides the escape function. The text takes seven bytes: a
        // backslash, the u, four digits and the terminator.
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        const std::string expected = c == '\n'   ? "\\n"
                                     : c == '\t' ? "\\t"
                                     : c == 0xA0 ? "\xc2\xa0"
                                                 : escape;
        EXPECT_EQ(quoted, "\"<" + expected + ">\"") << c;
    }
    EXPECT_EQ(json_quote("a\xff"), "\"a\xef\xbf\xbd\""); // not UTF-8: U+FFFD
}

TEST(Text, EscapesCutsAndMeasures)
{
    // Printable characters beyond ASCII stay as they are. The backslash is doubled, so a typed
    // "\e" cannot be mistaken for an escaped ESC. A C1 character and a stray byte share the \x
    // form: U+0085 gives \x85 and the byte 0xFF gives \xff.
    EXPECT_EQ(escape("plain é 日本"), "plain é 日本");
    EXPECT_EQ(escape("\x1b[2J\a\t\n\r\\"), "\\e[2J\\x07\\t\\n\\r\\\\");
    EXPECT_EQ(escape("\xc2\x85\xc2\x9f\xc2\xa0"), "\\x85\\x9f\xc2\xa0");
    EXPECT_EQ(escape("bad\xff\xc3"), "bad\\xff\\xc3");
    // The limit counts the characters kept and not the ellipsis, and a text of exactly that length
    // is not marked as cut. Cutting comes before escaping, so a limit of 2 keeps two ESC
    // characters, written as four.
    EXPECT_EQ(excerpt("abcdef", 3), "abc…");
    EXPECT_EQ(excerpt("abc", 3), "abc");
    EXPECT_EQ(excerpt("日本語カメラ", 2), "日本…"); // by characters, not bytes
    EXPECT_EQ(excerpt("\x1b\x1b\x1b", 2), "\\e\\e…");

    // Widths are in terminal columns: each of the Japanese characters takes two, so "カメラ x" is 6 +
    // 1 + 1 = 8, and a combining accent takes none. The literal with the accent is split because
    // the c after it would be read as another hex digit.
    const struct {
        const char *text;
        std::size_t width;
    } widths[] = {
        {"", 0},
        {"plain", 5},
        {"日本語", 6},
        {"e\xcc\x81"
         "cole",
         5},
        {"カメラ x", 8},
    };
    for (const auto &w : widths) {
        EXPECT_EQ(display_width(w.text), w.width) << w.text;
        // Padding counts columns and not bytes or characters: 日本語 gets four spaces to reach 10.
        EXPECT_EQ(display_width(pad_right(w.text, 10)), 10u) << w.text;
    }
    // A text already wider than the column is returned whole, not cut.
    EXPECT_EQ(pad_right("too wide", 3), "too wide");
}

} // namespace
