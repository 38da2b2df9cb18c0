// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// A small writer of JSON text for --json output.
#ifndef YXPTZ_CLI_JSON_H
#define YXPTZ_CLI_JSON_H

#include <string>
#include <vector>

#include "yxptz.h"

namespace yxptz
{

class Json
{
  public:
    // Members take a key inside an object; pass nullptr inside an array.
    Json &begin_object(const char *key = nullptr);
    Json &end_object();
    Json &begin_array(const char *key = nullptr);
    Json &end_array();
    Json &string(const char *key, const std::string &value);
    Json &integer(const char *key, gint64 value);
    Json &boolean(const char *key, bool value);
    Json &fixed(const char *key, YXPTZFixed value);            // as a decimal number
    Json &real(const char *key, float value);                  // shortest text that reads back
    Json &number(const char *key, const std::string &decimal); // a decimal's text as it is
    Json &null(const char *key);

    const std::string &text() const { return text_; }

  private:
    void key(const char *key);
    std::string text_;
    std::vector<bool> first_;
};

std::string json_quote(const std::string &value);

// The shortest decimal text that reads back as the same float.
std::string format_float(float value);

} // namespace yxptz

#endif
