// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The application-package library: reads a value of the running
// application's package.conf.
//
// The file is read as the shell would read a list of plain assignments, but
// never run: each line is a run of NAME=word assignments, perhaps after
// "export" and perhaps followed by a comment. A word may mix unquoted text
// (a backslash keeps the next character), '...' (everything literal) and
// "..." (a backslash keeps $ ` " \ and joins lines). Any other line, a
// command or assignments followed by a command, is skipped, as the shell
// would not set its names. A value that needs expansion ($ or ` outside
// single quotes) cannot be known without running the file, so it makes its
// name unknown. Of several assignments to one name the last one counts.
#include "yxpackage.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <glib/gstdio.h>

namespace
{

// Whether G_MESSAGES_DEBUG names this library's log domain (or "all"). A
// GLib test program otherwise shows every debug message as a comment of
// its output, which would add these to every test of an application.
bool debug_wanted()
{
    const gchar *domains = g_getenv("G_MESSAGES_DEBUG");
    if (domains == nullptr)
        return false;
    g_auto(GStrv) words = g_strsplit_set(domains, " ,", -1);
    for (gchar **word = words; *word != nullptr; ++word) {
        if (std::strcmp(*word, G_LOG_DOMAIN) == 0 || std::strcmp(*word, "all") == 0)
            return true;
    }
    return false;
}

// A debug message of the lookup, only when asked for.
G_GNUC_PRINTF(1, 2) void debug(const char *format, ...)
{
    if (!debug_wanted())
        return;
    va_list args;
    va_start(args, format);
    g_logv(G_LOG_DOMAIN, G_LOG_LEVEL_DEBUG, format, args);
    va_end(args);
}

// Larger files are refused rather than read; no package.conf comes near it.
constexpr goffset MAX_FILE_SIZE = 16 * 1024 * 1024;

// The path of package.conf: $YX_PACKAGE_CONF when set and not empty, else
// the file beside the running executable; empty when there is none.
std::string conf_path()
{
    const gchar *env = g_getenv("YX_PACKAGE_CONF");
    if (env != nullptr && *env != '\0') {
        debug("reading %s (named by YX_PACKAGE_CONF)", env);
        return env;
    }
    g_autoptr(GError) error = nullptr;
    g_autofree gchar *exe = g_file_read_link("/proc/self/exe", &error);
    if (exe == nullptr) {
        debug("no package.conf: the running executable is unknown: %s", error->message);
        return {};
    }
    g_autofree gchar *dir = g_path_get_dirname(exe);
    g_autofree gchar *path = g_build_filename(dir, "package.conf", nullptr);
    debug("reading %s (beside the running executable)", path);
    return path;
}

// The whole file as text: a regular file of bounded size holding valid UTF-8
// without NUL bytes; false on any failure.
bool read_text(const std::string &path, std::string &text)
{
    GStatBuf st;
    if (path.empty())
        return false;
    if (g_stat(path.c_str(), &st) != 0) {
        debug("cannot read %s: %s", path.c_str(), g_strerror(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        debug("cannot read %s: not a regular file", path.c_str());
        return false;
    }
    if (st.st_size > MAX_FILE_SIZE) {
        debug("cannot read %s: larger than 16 MiB", path.c_str());
        return false;
    }
    g_autoptr(GError) error = nullptr;
    g_autofree gchar *contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, &error)) {
        debug("cannot read %s: %s", path.c_str(), error->message);
        return false;
    }
    if (static_cast<goffset>(length) > MAX_FILE_SIZE) {
        debug("cannot read %s: larger than 16 MiB", path.c_str());
        return false;
    }
    if (!g_utf8_validate_len(contents, length, nullptr)) {
        debug("cannot read %s: not text (a NUL byte or invalid UTF-8)", path.c_str());
        return false;
    }
    text.assign(contents, length);
    return true;
}

constexpr bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

constexpr bool is_name_start(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

constexpr bool is_name_char(char c)
{
    return is_name_start(c) || (c >= '0' && c <= '9');
}

constexpr bool is_operator(char c)
{
    return c == ';' || c == '&' || c == '|' || c == '<' || c == '>' || c == '(' || c == ')';
}

struct Word {
    std::string value;
    bool expands = false;   // holds $ or ` outside single quotes
    bool operators = false; // holds an unquoted shell operator
    bool unterminated = false;
};

struct Assignment {
    std::string name;
    Word word;
};

class Parser
{
  public:
    explicit Parser(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    // The assignments of the next line that is nothing but assignments;
    // false at the end of the text.
    bool next_line(std::vector<Assignment> &out)
    {
        while (p_ != end_) {
            out.clear();
            if (parse_line(out))
                return true;
        }
        return false;
    }

  private:
    bool at_end() const { return p_ == end_; }

    // One line; true when it consisted of assignments only (and had any).
    bool parse_line(std::vector<Assignment> &out)
    {
        bool plain = true;
        bool first = true;
        for (;; first = false) {
            while (!at_end() && is_blank(*p_))
                ++p_;
            if (at_end())
                break;
            if (*p_ == '\n') {
                ++p_;
                break;
            }
            if (*p_ == '#') {
                while (!at_end() && *p_ != '\n')
                    ++p_;
                continue;
            }
            if (first && skip_export())
                continue;
            std::string name;
            if (!parse_name(name)) {
                plain = false;
                Word ignored;
                parse_word(ignored);
                continue;
            }
            Assignment a{std::move(name), {}};
            parse_word(a.word);
            if (a.word.operators || a.word.unterminated)
                plain = false;
            out.push_back(std::move(a));
        }
        return plain && !out.empty();
    }

    // "export" and a blank at the start of a line: the assignments after it
    // set their names all the same.
    bool skip_export()
    {
        constexpr std::string_view word = "export";
        if (static_cast<std::size_t>(end_ - p_) <= word.size() ||
            std::string_view(p_, word.size()) != word || !is_blank(p_[word.size()]))
            return false;
        p_ += word.size();
        return true;
    }

    // NAME= at the cursor: consumes it and answers true; else leaves the
    // cursor where it was.
    bool parse_name(std::string &name)
    {
        const char *q = p_;
        if (q == end_ || !is_name_start(*q))
            return false;
        while (q != end_ && is_name_char(*q))
            ++q;
        if (q == end_ || *q != '=')
            return false;
        name.assign(p_, q);
        p_ = q + 1;
        return true;
    }

    // One shell word, up to an unquoted blank or the end of the line.
    void parse_word(Word &w)
    {
        while (!at_end() && !is_blank(*p_) && *p_ != '\n') {
            const char c = *p_++;
            if (c == '\\') {
                if (at_end())
                    w.value += c;
                else if (*p_ == '\n')
                    ++p_;
                else
                    w.value += *p_++;
            } else if (c == '\'') {
                single_quoted(w);
            } else if (c == '"') {
                double_quoted(w);
            } else {
                if (c == '$' || c == '`')
                    w.expands = true;
                else if (is_operator(c))
                    w.operators = true;
                w.value += c;
            }
        }
    }

    void single_quoted(Word &w)
    {
        while (!at_end() && *p_ != '\'')
            w.value += *p_++;
        if (at_end())
            w.unterminated = true;
        else
            ++p_;
    }

    void double_quoted(Word &w)
    {
        while (!at_end() && *p_ != '"') {
            const char c = *p_++;
            if (c == '\\' && !at_end()) {
                const char next = *p_;
                if (next == '\n') {
                    ++p_;
                    continue;
                }
                if (next == '$' || next == '`' || next == '"' || next == '\\') {
                    w.value += next;
                    ++p_;
                    continue;
                }
            } else if (c == '$' || c == '`') {
                w.expands = true;
            }
            w.value += c;
        }
        if (at_end())
            w.unterminated = true;
        else
            ++p_;
    }

    const char *p_;
    const char *end_;
};

enum class Lookup { found, missing, expands };

// The value of `key` in `text`: the last assignment to it counts.
Lookup lookup(std::string_view text, std::string_view key, std::string &value)
{
    Lookup result = Lookup::missing;
    Parser parser(text);
    std::vector<Assignment> line;
    while (parser.next_line(line)) {
        for (Assignment &a : line) {
            if (a.name != key)
                continue;
            result = a.word.expands ? Lookup::expands : Lookup::found;
            if (result == Lookup::found)
                value = std::move(a.word.value);
        }
    }
    return result;
}

} // namespace

extern "C" __attribute__((visibility("default"))) gboolean yx_package_get(const gchar *key,
                                                                          gchar **value)
{
    if (key == nullptr || value == nullptr)
        return FALSE;
    const std::string path = conf_path();
    std::string text;
    if (!read_text(path, text))
        return FALSE;
    std::string found;
    switch (lookup(text, key, found)) {
    case Lookup::missing:
        debug("%s: no assignment to %s that the shell would make", path.c_str(), key);
        return FALSE;
    case Lookup::expands:
        debug("%s: the value of %s needs expansion ($ or `) and is not known without running "
              "the file",
              path.c_str(), key);
        return FALSE;
    case Lookup::found:
        break;
    }
    debug("%s: %s is \"%s\"", path.c_str(), key, found.c_str());
    // Interned strings live as long as the process and may be handed to any
    // thread; the caller must not free them.
    *value = const_cast<gchar *>(g_intern_string(found.c_str()));
    return TRUE;
}
