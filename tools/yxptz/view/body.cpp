// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "body.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "decimal.h"
#include "values.h"

namespace yxptz::view
{
namespace
{

// Deeper values than this are refused: no member of the API has any.
constexpr int MAX_DEPTH = 16;

// Compares with ASCII digits directly, so the result does not depend on the locale.
bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The four characters JSON allows between tokens; std::isspace would also let vertical tab and
// form feed through.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// JSON text as RFC 8259 gives it, nothing more.
class Parser
{
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    // The one object of the text, with its members in order.
    bool object(std::vector<std::pair<std::string, JsonValue>> *members)
    {
        space();
        // The Body constructor looks for this wording at the start of the problem, so the two have
        // to change together.
        if (at_ < text_.size() && text_[at_] != '{')
            return fail("not a JSON object");
        if (!object_members(members, 0))
            return false;
        space();
        // The object has to be the whole text: a second value after it fails.
        return at_ == text_.size() || fail("more after the object");
    }

    const std::string &problem() const { return problem_; }

  private:
    // Keeps the first problem only. The innermost method fails first, so its message and byte
    // offset survive when a caller fails as well. The result is false so that callers can return
    // it directly.
    bool fail(const std::string &what)
    {
        if (problem_.empty())
            problem_ = what + " at byte " + std::to_string(at_);
        return false;
    }

    void space()
    {
        while (at_ < text_.size() && is_space(text_[at_]))
            ++at_;
    }

    // Moves on only when c is next, which lets callers use it both for required characters and to
    // try optional ones.
    bool take(char c)
    {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    // From '{' on; members is nullptr inside a deeper value.
    bool object_members(std::vector<std::pair<std::string, JsonValue>> *members, int depth)
    {
        if (!take('{'))
            return fail("expected an object");
        // Kept apart from members, which is nullptr in nested objects, so that a repeated name is
        // refused at every depth.
        std::vector<std::string> names;
        space();
        if (take('}'))
            return true;
        for (;;) {
            space();
            std::string name;
            if (!string(&name))
                return false;
            if (std::find(names.begin(), names.end(), name) != names.end())
                return fail("a second member \"" + name + "\"");
            names.push_back(name);
            space();
            if (!take(':'))
                return fail("expected ':'");
            space();
            JsonValue value;
            // The local variable hides the method of the same name, hence this->.
            if (!this->value(&value, depth))
                return false;
            if (members)
                members->emplace_back(std::move(name), std::move(value));
            space();
            // An empty object was handled before the loop, and after a comma the loop demands a
            // string, so {"a":1,} fails.
            if (take('}'))
                return true;
            if (!take(','))
                return fail("expected ',' or '}'");
        }
    }

    bool array(int depth)
    {
        // value() has already seen the bracket, so this only steps over it.
        take('[');
        space();
        if (take(']'))
            return true;
        for (;;) {
            space();
            // Elements are parsed to check their syntax and then dropped; the caller learns only
            // that the member is an array.
            JsonValue ignored;
            if (!value(&ignored, depth))
                return false;
            space();
            if (take(']'))
                return true;
            if (!take(','))
                return fail("expected ',' or ']'");
        }
    }

    bool value(JsonValue *out, int depth)
    {
        if (at_ == text_.size())
            return fail("the text ends before a value");
        const char c = text_[at_];
        if (c == '{' || c == '[') {
            // Bounds the recursion, so a long run of brackets cannot exhaust the stack. The outer
            // object is depth 0 and the deepest accepted value is depth 15, which makes 16 levels.
            if (depth + 1 >= MAX_DEPTH)
                return fail("values nested too deeply");
            out->kind = c == '{' ? JsonValue::Kind::object : JsonValue::Kind::array;
            return c == '{' ? object_members(nullptr, depth + 1) : array(depth + 1);
        }
        if (c == '"') {
            out->kind = JsonValue::Kind::string;
            return string(&out->text);
        }
        if (c == '-' || is_digit(c)) {
            out->kind = JsonValue::Kind::number;
            return number(&out->text);
        }
        for (const auto &[word, kind, flag] : {std::tuple{"true", JsonValue::Kind::boolean, true},
                                               std::tuple{"false", JsonValue::Kind::boolean, false},
                                               std::tuple{"null", JsonValue::Kind::null, false}}) {
            // Matches a prefix only. In "truex" the word true is taken, and the caller then fails
            // on the x where it expects a comma or a closing bracket.
            if (text_.substr(at_, std::strlen(word)) == word) {
                at_ += std::strlen(word);
                out->kind = kind;
                out->flag = flag;
                return true;
            }
        }
        return fail("not a JSON value");
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, kept as written.
    bool number(std::string *out)
    {
        const std::size_t start = at_;
        take('-');
        // A leading 0 ends the whole part. Of "01" only the 0 is read, and the caller refuses the
        // 1 left over.
        if (!take('0')) {
            if (at_ == text_.size() || !is_digit(text_[at_]))
                return fail("a number without digits");
            digits();
        }
        if (take('.') && !digits())
            return fail("a number without digits after its point");
        if (take('e') || take('E')) {
            if (!take('+'))
                take('-');
            if (!digits())
                return fail("a number without digits in its exponent");
        }
        *out = std::string(text_.substr(start, at_ - start));
        return true;
    }

    bool digits()
    {
        const std::size_t start = at_;
        while (at_ < text_.size() && is_digit(text_[at_]))
            ++at_;
        return at_ > start;
    }

    bool hex4(gunichar *out)
    {
        // Covers all four reads in the loop. The subtraction cannot wrap, because at_ does not go
        // beyond the size.
        if (text_.size() - at_ < 4)
            return fail("a \\u escape without four hex digits");
        gunichar value = 0;
        for (int k = 0; k < 4; ++k) {
            const int digit = g_ascii_xdigit_value(text_[at_ + static_cast<std::size_t>(k)]);
            if (digit < 0)
                return fail("a \\u escape without four hex digits");
            value = value * 16 + static_cast<gunichar>(digit);
        }
        at_ += 4;
        *out = value;
        return true;
    }

    // From '"' on. The text is valid UTF-8 already.
    bool string(std::string *out)
    {
        if (!take('"'))
            return fail("expected a string in double quotes");
        for (;;) {
            if (at_ == text_.size())
                return fail("a string without its closing quote");
            const char c = text_[at_++];
            if (c == '"')
                return true;
            // The cast matters where char is signed: bytes of multi-byte characters would be
            // negative there and pass for control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("a control character in a string");
            if (c != '\\') {
                out->push_back(c);
                continue;
            }
            if (at_ == text_.size())
                return fail("a string without its closing quote");
            const char escape = text_[at_++];
            static constexpr char PLAIN[] = "\"\\/bfnrt";
            static constexpr char MEANS[] = "\"\\/\b\f\n\r\t";
            // PLAIN and MEANS pair up by index: n is at 5 in the first and the newline at 5 in the
            // second. strchr also finds the terminating zero, so a zero byte after the backslash
            // has to be ruled out separately.
            if (const char *known = std::strchr(PLAIN, escape); known && escape != '\0') {
                out->push_back(MEANS[known - PLAIN]);
                continue;
            }
            if (escape != 'u')
                return fail(escape > ' ' && escape < 0x7F
                                ? std::string("an unknown escape \\") + escape
                                : std::string("an unknown escape"));
            gunichar code = 0;
            if (!hex4(&code))
                return false;
            if (code >= 0xDC00 && code <= 0xDFFF)
                return fail("a lone low surrogate");
            if (code >= 0xD800 && code <= 0xDBFF) {
                gunichar low = 0;
                if (!take('\\') || !take('u') || !hex4(&low) || low < 0xDC00 || low > 0xDFFF)
                    return fail("a high surrogate without its low one");
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            // Together with the refusal of raw control characters, this keeps zero bytes out of
            // every parsed string.
            if (code == 0)
                return fail("a NUL character (\\u0000) in a string");
            // Six bytes are the most g_unichar_to_utf8() writes. It adds no terminator, so its
            // return value gives the length.
            char utf8[6];
            out->append(utf8, static_cast<std::size_t>(g_unichar_to_utf8(code, utf8)));
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::string problem_;
};

bool is_blank(std::string_view data)
{
    // Also true for empty data, so a missing body gets the same message as one of spaces.
    return std::all_of(data.begin(), data.end(), is_space);
}

// A JSON number that is a whole number, as decimal digits: "1e2" and
// "100.0" are "100". Empty when it has a fraction.
std::string whole_digits(std::string_view text)
{
    // Expects text that Parser::number() accepted. It gathers the digits without the point and
    // counts in point how many stood before it; the exponent then only shifts that count.
    const bool negative = !text.empty() && text[0] == '-';
    std::string digits;
    std::size_t i = negative ? 1 : 0;
    std::int64_t point = 0;
    for (; i < text.size() && is_digit(text[i]); ++i, ++point)
        digits.push_back(text[i]);
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && is_digit(text[i]); ++i)
            digits.push_back(text[i]);
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool down = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        // Only digits are left here. The cap of 1048576 keeps a long exponent from overflowing the
        // sum.
        for (; i < text.size(); ++i)
            exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), 1 << 20);
        exponent = down ? -exponent : exponent;
    }
    // Leading zeros say nothing; the value is 0.digits times ten to point.
    const std::size_t lead = std::min(digits.find_first_not_of('0'), digits.size());
    digits.erase(0, lead);
    // For "0.05e2" the digits are 005 and point is 1. Dropping two zeros and adding the exponent
    // gives digits 5 and point 1, so the value is 5.
    point += exponent - static_cast<std::int64_t>(lead);
    // Nothing but zeros was there, so "-0" and "0e5" both become "0" without a sign.
    if (digits.empty())
        return "0";
    const std::size_t last = digits.find_last_not_of('0') + 1;
    // The last nonzero digit lies behind the point: "1.5" has digits 15, point 1 and last 2, and
    // is refused.
    if (point < static_cast<std::int64_t>(last))
        return {};
    // A whole number of more than twenty digits is out of every range.
    digits.resize(static_cast<std::size_t>(std::min<std::int64_t>(point, 21)), '0');
    return (negative ? "-" : "") + digits;
}

} // namespace

// Parses the whole body at once and leaves either members_ filled or problem_ set, which the
// readers below consult. UTF-8 is checked before parsing because the parser copies string bytes
// without looking at their encoding.
Body::Body(std::string_view data)
{
    if (is_blank(data)) {
        problem_ = "the request has no body; send a JSON object";
        return;
    }
    if (!g_utf8_validate_len(data.data(), data.size(), nullptr)) {
        problem_ = "the body is not UTF-8 text";
        return;
    }
    Parser parser(data);
    if (!parser.object(&members_)) {
        const std::string &what = parser.problem();
        problem_ = what.rfind("not a JSON object", 0) == 0 ? "the body is " + what
                                                           : "the body is not JSON: " + what;
        // The parser may have stored some members before it failed.
        members_.clear();
    }
}

// names has to list every member the handler reads. The loop stops at the first unknown one, so
// that is the one reported.
bool Body::only(std::initializer_list<const char *> names)
{
    for (const auto &member : members_) {
        const std::string &name = member.first;
        if (!ok())
            break;
        if (std::none_of(names.begin(), names.end(),
                         [&](const char *known) { return name == known; }))
            problem_ = "unknown member \"" + name + "\"";
    }
    return ok();
}

bool Body::has(const char *name) const
{
    return member(name) != nullptr;
}

// Returns nullptr both for an absent member and after an earlier problem, so callers ask ok() to
// tell the two apart. The pointer leads into members_ and lasts only as long as that does.
const JsonValue *Body::member(const char *name) const
{
    if (!ok())
        return nullptr;
    for (const auto &[known, value] : members_) {
        if (known == name)
            return &value;
    }
    return nullptr;
}

// An earlier problem is kept, and the result is false either way.
bool Body::fail(const char *name, const std::string &what)
{
    if (ok())
        problem_ = std::string("\"") + name + "\" " + what;
    return false;
}

bool Body::fixed(const char *name, Range range, YXPTZFixed *out)
{
    const JsonValue *value = member(name);
    // An absent member is no failure: out is not written, so the caller's default stands. A null
    // is present and fails the kind test below.
    if (!value)
        return ok();
    if (value->kind != JsonValue::Kind::number)
        return fail(name, "is not a number");
    if (fixed_from_json_number_nearest(value->text, range, out) != ParseStatus::ok)
        return fail(name, "is out of range (" + range_text(range) + ")");
    return true;
}

bool Body::whole(const char *name, gint64 min, gint64 max, gint64 *out)
{
    const JsonValue *value = member(name);
    // This reader has no optional form, so absence is a problem, unlike in fixed() and boolean().
    if (!value)
        return ok() && fail(name, "is missing");
    // A value of another kind yields no digits either, so the string "5" and the number 1.5 get
    // the same message, while 1e2 is read as 100.
    const std::string digits =
        value->kind == JsonValue::Kind::number ? whole_digits(value->text) : std::string();
    if (digits.empty())
        return fail(name, "is not a whole number");
    std::int64_t read = 0;
    if (parse_integer(digits, min, max, &read) != ParseStatus::ok)
        return fail(name,
                    "is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
    *out = read;
    return true;
}

bool Body::boolean(const char *name, bool *out)
{
    const JsonValue *value = member(name);
    if (!value)
        return ok();
    if (value->kind != JsonValue::Kind::boolean)
        return fail(name, "is not true or false");
    *out = value->flag;
    return true;
}

bool Body::string(const char *name, bool required, std::string *out)
{
    const JsonValue *value = member(name);
    // An absent optional string returns true with out untouched; only a required one is reported
    // as missing.
    if (!value)
        return ok() && (!required || fail(name, "is missing"));
    if (value->kind != JsonValue::Kind::string)
        return fail(name, "is not a string");
    *out = value->text;
    return true;
}

} // namespace yxptz::view
