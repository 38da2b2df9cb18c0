// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// A request's body as the view takes it: exactly one JSON object, read
// strictly (no trailing data, duplicate members, comments, single quotes or
// NUL in strings), whose numbers keep the text they were written with, so
// that they are read exactly into the command's ranges.
#ifndef YXPTZ_VIEW_BODY_H
#define YXPTZ_VIEW_BODY_H

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "records.h"
#include "yxptz.h"

namespace yxptz::view
{

struct JsonValue {
    enum class Kind { string, number, boolean, null, object, array };
    Kind kind = Kind::null;
    std::string text; // a string's characters (UTF-8), a number's text as written
    bool flag = false;
};

class Body
{
  public:
    // Reads the body; the first problem becomes problem(), the message of a
    // 400 answer.
    explicit Body(std::string_view data);

    bool ok() const { return problem_.empty(); }
    const std::string &problem() const { return problem_; }

    // Refuses members other than the given ones, so that a misspelt name is
    // not silently ignored.
    bool only(std::initializer_list<const char *> names);
    bool has(const char *name) const;

    // Each reader stores a member that is there and right, or notes the
    // problem and returns false. Absent leaves *out as it is, where absent
    // is allowed.
    // A number in range, rounded to 16.16 as the command rounds its options.
    bool fixed(const char *name, Range range, YXPTZFixed *out);
    // A whole number from min to max; required.
    bool whole(const char *name, gint64 min, gint64 max, gint64 *out);
    bool boolean(const char *name, bool *out);
    bool string(const char *name, bool required, std::string *out);

  private:
    const JsonValue *member(const char *name) const;
    bool fail(const char *name, const std::string &what);

    std::vector<std::pair<std::string, JsonValue>> members_;
    std::string problem_;
};

} // namespace yxptz::view

#endif
