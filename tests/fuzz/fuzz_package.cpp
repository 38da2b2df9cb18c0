// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The package.conf reader on any file: it never crashes, hands back only
// text, and agrees with itself when a plain assignment is put in front of
// the file: the file's own last assignment must still decide.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "yxpackage.h"

namespace
{

// The reader's last debug message: why a lookup found nothing.
std::string last_reason;

void keep_reason(const gchar *, GLogLevelFlags, const gchar *message, gpointer)
{
    last_reason = message;
}

// The value of key in a file with these contents; nullptr when none.
const gchar *lookup(const std::string &contents, const char *key)
{
    fuzz::write_file(fuzz::path_of("package.conf"), contents);
    last_reason.clear();
    gchar *value = nullptr;
    if (!yx_package_get(key, &value))
        return nullptr;
    FUZZ_CHECK(value != nullptr, "TRUE without a value for %s", key);
    FUZZ_CHECK(g_utf8_validate(value, -1, nullptr), "the value of %s is not UTF-8", key);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_setenv("YX_PACKAGE_CONF", fuzz::path_of("package.conf").c_str(), TRUE);
    // The reader tells its reasons only when asked.
    g_setenv("G_MESSAGES_DEBUG", "yxpackage", TRUE);
    g_log_set_handler("yxpackage", G_LOG_LEVEL_DEBUG, keep_reason, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string contents(reinterpret_cast<const char *>(data), size);
    const bool text = g_utf8_validate_len(contents.data(), contents.size(), nullptr);
    for (const char *key : {"APPNAME", "A"}) {
        const gchar *value = lookup(contents, key);
        const bool unknown = last_reason.find("needs expansion") != std::string::npos;
        FUZZ_CHECK(text || value == nullptr, "a value for %s from a file that is not text", key);
        // Interned: the same lookup gives the same pointer.
        FUZZ_CHECK(lookup(contents, key) == value, "a second lookup of %s differs", key);
        if (!text)
            continue;
        // A first line of its own: the file's own last assignment still
        // decides, and without one the new line does.
        const gchar *fronted = lookup(std::string(key) + "=fronted\n" + contents, key);
        const gchar *expected = value != nullptr ? value : unknown ? nullptr : "fronted";
        FUZZ_CHECK(g_strcmp0(fronted, expected) == 0, "%s: \"%s\" became \"%s\"", key,
                   value ? value : "(none)", fronted ? fronted : "(none)");
    }
    return 0;
}
