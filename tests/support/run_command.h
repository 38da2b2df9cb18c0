// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// A command run by a test in a child process: its argument and environment
// vectors as g_spawn takes them, a run to its end with what it printed, and
// a number in its JSON.
#ifndef YXPTZ_TEST_RUN_COMMAND_H
#define YXPTZ_TEST_RUN_COMMAND_H

#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>

#include <glib.h>
#include <gtest/gtest.h>

namespace command
{

struct Outcome {
    int status = -1; // exit status; -1 when the command did not exit
    std::string out;
    std::string err;
};

inline int exit_status(int wait_status)
{
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

// A NULL-terminated vector of strings for g_spawn; moving keeps the
// strings where they are, copying would not.
struct Argv {
    std::vector<std::string> strings;
    std::vector<gchar *> pointers;
    explicit Argv(std::vector<std::string> s) : strings(std::move(s))
    {
        for (std::string &item : strings)
            pointers.push_back(item.data());
        pointers.push_back(nullptr);
    }
    Argv(const Argv &) = delete;
    Argv(Argv &&) = default;
    gchar **get() { return pointers.data(); }
};

// `env` with `settings` applied: "NAME=value" sets NAME, a bare "NAME"
// removes it.
inline gchar **with_settings(gchar **env, const std::vector<std::string> &settings)
{
    for (const std::string &setting : settings) {
        const auto eq = setting.find('=');
        env = eq == std::string::npos ? g_environ_unsetenv(env, setting.c_str())
                                      : g_environ_setenv(env, setting.substr(0, eq).c_str(),
                                                         setting.substr(eq + 1).c_str(), TRUE);
    }
    return env;
}

// Runs `argv` in the environment `envp` and waits for its end.
inline Outcome run_sync(gchar **argv, gchar **envp)
{
    Outcome result;
    gchar *out = nullptr;
    gchar *err = nullptr;
    gint wait_status = 0;
    g_autoptr(GError) error = nullptr;
    if (!g_spawn_sync(nullptr, argv, envp, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err,
                      &wait_status, &error)) {
        ADD_FAILURE() << error->message;
        return result;
    }
    result.status = exit_status(wait_status);
    result.out = out;
    result.err = err;
    g_free(out);
    g_free(err);
    return result;
}

// The number after "key": in a line of JSON a command printed.
inline double json_number(const std::string &json, const std::string &key)
{
    const std::string marker = "\"" + key + "\":";
    const auto at = json.find(marker);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no " << key << " in " << json;
        return -1e9;
    }
    return g_ascii_strtod(json.c_str() + at + marker.size(), nullptr);
}

} // namespace command

#endif
