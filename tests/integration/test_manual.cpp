// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The virtual camera's manual, yxptz-virtual-camera(7), as built: every
// setting of the tables that read the configuration in its group's section,
// every variable the camera reads, every operation that can fail on
// request, every error code, and roff that groff reads without a warning.
#include <set>
#include <string>

#include <glib.h>
#include <gtest/gtest.h>

#include "error.h"
#include "settings.h"
#include "trace.h"

namespace
{

using namespace zelmar_sim;

std::string manual()
{
    g_autofree gchar *text = nullptr;
    EXPECT_TRUE(g_file_get_contents(CAMERA_MANUAL, &text, nullptr, nullptr)) << CAMERA_MANUAL;
    return text != nullptr ? text : "";
}

// From the line that starts with `heading` to the next one of its level.
std::string section(const std::string &man, const std::string &heading)
{
    const auto at = man.find("\n" + heading);
    EXPECT_NE(at, std::string::npos) << heading;
    if (at == std::string::npos)
        return {};
    const std::string level = heading.substr(0, 4);
    const auto end = man.find("\n" + level, at + 1);
    return man.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

template <typename Target>
void expect_settings(const std::string &text, const Setting<Target> *rows, gsize n)
{
    for (gsize i = 0; i < n; i++) {
        SCOPED_TRACE(rows[i].key);
        const auto at = text.find(std::string(".TP\n.B ") + rows[i].key + "\n");
        ASSERT_NE(at, std::string::npos);
        const std::string entry = text.substr(at + 4, text.find(".TP", at + 4) - at - 4);
        EXPECT_NE(entry.find("Default: "), std::string::npos) << entry;
        EXPECT_NE(entry.find("; range: "), std::string::npos) << entry;
    }
}

TEST(Manual, HoldsEverySettingInItsGroup)
{
    const std::string man = manual();
    EXPECT_EQ(man.find(".TH YXPTZ\\-VIRTUAL\\-CAMERA 7 "), 0u) << man.substr(0, 80);
    expect_settings(section(man, ".SS [camera]"), CAMERA_SETTINGS, N_CAMERA_SETTINGS);
    expect_settings(section(man, ".SS [channel N]"), CHANNEL_SETTINGS, N_CHANNEL_SETTINGS);
}

// Every ZELMAR_SIM_* variable the camera's code reads has its row, and the
// manual's environment section has them all.
TEST(Manual, HoldsEveryVariableTheCameraReads)
{
    std::set<std::string> rows;
    for (gsize i = 0; i < N_VARIABLES; i++)
        rows.insert(VARIABLES[i].name);
    g_autoptr(GRegex) read = g_regex_new("getenv\\(\"(ZELMAR_SIM_[A-Z_]+)\"\\)", G_REGEX_DEFAULT,
                                         G_REGEX_MATCH_DEFAULT, nullptr);
    const std::string folder = std::string(YXPTZ_SOURCE_DIR) + "/platform/zelmar";
    g_autoptr(GDir) dir = g_dir_open(folder.c_str(), 0, nullptr);
    ASSERT_NE(dir, nullptr) << folder;
    std::set<std::string> seen;
    while (const char *name = g_dir_read_name(dir)) {
        g_autofree gchar *text = nullptr;
        if (!g_str_has_suffix(name, ".cpp") ||
            !g_file_get_contents((folder + "/" + name).c_str(), &text, nullptr, nullptr))
            continue;
        GMatchInfo *match = nullptr;
        for (g_regex_match(read, text, G_REGEX_MATCH_DEFAULT, &match); g_match_info_matches(match);
             g_match_info_next(match, nullptr)) {
            g_autofree gchar *variable = g_match_info_fetch(match, 1);
            seen.insert(variable);
        }
        g_match_info_free(match);
    }
    EXPECT_EQ(seen, rows);
    const std::string environment = section(manual(), ".SH ENVIRONMENT");
    for (const std::string &name : rows)
        EXPECT_NE(environment.find(".B " + name + "\n"), std::string::npos) << name;
}

TEST(Manual, NamesEveryFailureErrorAndRule)
{
    const std::string man = manual();
    const std::string failures = section(man, ".SH FAILURES ON REQUEST");
    for (const char *const *op = OPERATIONS; *op != nullptr; op++) {
        const std::string name = *op;
        EXPECT_NE(failures.find("\\fB" + name + "\\fR"), std::string::npos) << name;
    }
    const std::string errors = section(man, ".SH ERRORS");
    ASSERT_EQ(N_ERROR_MEANINGS, static_cast<gsize>(ERROR_REAL_CLOCK));
    for (gsize i = 0; i < N_ERROR_MEANINGS; i++) {
        EXPECT_EQ(ERROR_MEANINGS[i].code, static_cast<int>(i + 1));
        EXPECT_NE(errors.find(".B " + std::to_string(i + 1) + "\n"), std::string::npos) << i + 1;
    }
    EXPECT_NE(section(man, ".SH PRESETS").find("lowest free number"), std::string::npos);
    EXPECT_NE(section(man, ".SH THE LOCK FILE").find(".lock"), std::string::npos);
    EXPECT_NE(section(man, ".SH THE MANUAL CLOCK").find("zelmar_sim_advance"), std::string::npos);
}

TEST(Manual, ReadsWithoutAWarning)
{
    g_autofree gchar *groff = g_find_program_in_path("groff");
    if (groff == nullptr)
        GTEST_SKIP() << "no groff here";
    gchar *argv[] = {groff,
                     const_cast<gchar *>("-man"),
                     const_cast<gchar *>("-Tutf8"),
                     const_cast<gchar *>("-ww"),
                     const_cast<gchar *>("-z"),
                     const_cast<gchar *>(CAMERA_MANUAL),
                     nullptr};
    g_autofree gchar *out = nullptr, *err = nullptr;
    gint status = -1;
    ASSERT_TRUE(g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err,
                             &status, nullptr));
    EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr));
    EXPECT_STREQ(err, "");
}

} // namespace
