// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// yxptz sim and the command's waits on a camera whose clock is manual. Each
// test has a camera of its own; the test's process shares it with the
// commands it starts, so a clock advanced on one side moves on the other.
#include <string>
#include <utility>
#include <vector>

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include "run_command.h"
#include "sim_command.h"
#include "zelmar-sim.h"

namespace
{

using command::json_number;
using command::Outcome;

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

class Sim : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_autofree gchar *dir = g_dir_make_tmp("yxptz-sim-XXXXXX", nullptr);
        ASSERT_NE(dir, nullptr);
        dir_ = dir;
        state_ = dir_ + "/camera.state";
        // The test's own process is on the same camera.
        for (const char *name : {"ZELMAR_SIM_CONFIG", "ZELMAR_SIM_FAIL", "ZELMAR_SIM_TRACE",
                                 "ZELMAR_SIM_TIME_SCALE", "YX_PACKAGE_CONF"})
            g_unsetenv(name);
        g_setenv("ZELMAR_SIM_STATE", state_.c_str(), TRUE);
        g_setenv("ZELMAR_SIM_CLOCK", "manual", TRUE);
        g_setenv("XDG_STATE_HOME", dir_.c_str(), TRUE);
    }

    void TearDown() override
    {
        GDir *dir = g_dir_open(dir_.c_str(), 0, nullptr);
        while (const gchar *name = dir ? g_dir_read_name(dir) : nullptr)
            g_unlink((dir_ + "/" + name).c_str());
        if (dir)
            g_dir_close(dir);
        g_rmdir(dir_.c_str());
    }

    // yxptz with args, in this process's environment plus extra settings.
    Outcome run(const std::vector<std::string> &args, const std::vector<std::string> &extra = {})
    {
        std::vector<std::string> argv{YXPTZ_CLI_COMMAND};
        argv.insert(argv.end(), args.begin(), args.end());
        command::Argv command_line(std::move(argv));
        gchar **env = command::with_settings(g_get_environ(), extra);
        const Outcome result = command::run_sync(command_line.get(), env);
        g_strfreev(env);
        return result;
    }

    std::string ok(const std::vector<std::string> &args)
    {
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 0) << args[0] << "\n" << r.out << r.err;
        return r.out;
    }

    // The camera's time as this process reads it.
    double camera_time()
    {
        gdouble seconds = -1;
        g_autoptr(GError) error = nullptr;
        EXPECT_TRUE(zelmar_sim_time(&seconds, &error)) << (error ? error->message : "");
        return seconds;
    }

    std::string dir_;
    std::string state_;
};

TEST_F(Sim, AdvanceInOneProcessMovesTheClockOfAnother)
{
    EXPECT_EQ(camera_time(), 0);
    EXPECT_EQ(ok({"sim", "advance", "2.5"}), "camera time 2.500000 s (advanced 2.500000 s)\n");
    EXPECT_EQ(camera_time(), 2.5);

    g_autoptr(GError) error = nullptr;
    ASSERT_TRUE(zelmar_sim_advance(0.5, &error));
    EXPECT_EQ(ok({"sim", "time"}), "3.000000\n");
    EXPECT_EQ(ok({"sim", "time", "--json"}), "{\"clock\":\"manual\",\"time\":3.000000}\n");

    // A move sent by one command goes on as another advances the clock: 90
    // degrees at full speed (120 degrees a second) take 0.75 s.
    ok({"move", "abs", "--pan", "90", "--speed", "1"});
    ok({"sim", "advance", "0.5"});
    std::string status = ok({"status", "--json"});
    EXPECT_EQ(json_number(status, "pan"), 60) << status;
    EXPECT_TRUE(contains(status, "\"moving\":true")) << status;
    ok({"sim", "advance", "0.25"});
    status = ok({"status", "--json"});
    EXPECT_EQ(json_number(status, "pan"), 90) << status;
    EXPECT_TRUE(contains(status, "\"moving\":false")) << status;
}

// SECONDS is read as an exact decimal and rounded to the nearest
// microsecond, halves away from zero.
TEST_F(Sim, AdvancesByExactDecimals)
{
    struct Case {
        const char *seconds;
        const char *advanced;
    };
    const Case cases[] = {
        {"0.1", "0.100000"},        {"0.0000005", "0.000001"}, {"0.00000049999", "0.000000"},
        {"+1.0000015", "1.000002"}, {"0", "0.000000"},         {"86400", "86400.000000"},
    };
    for (const Case &c : cases) {
        const std::string out = ok({"--json", "sim", "advance", c.seconds});
        EXPECT_TRUE(contains(out, std::string("\"advanced\":") + c.advanced + "}")) << out;
    }
    // Ten steps of 0.1 s are exactly one second.
    const double before = camera_time();
    for (int i = 0; i < 10; ++i)
        ok({"sim", "advance", "0.1"});
    EXPECT_EQ(g_ascii_strtod(ok({"sim", "time"}).c_str(), nullptr), before + 1);
}

TEST_F(Sim, BadAdvancesAreUsageErrors)
{
    const std::vector<std::vector<std::string>> cases = {
        {"sim", "advance"},
        {"sim", "advance", "soon"},
        {"sim", "advance", "1e3"},
        {"sim", "advance", "--", "-1"},
        {"sim", "advance", "--", "-0"},
        {"sim", "advance", "86400.000001"},
        {"sim", "advance", "1", "2"},
        {"sim", "time", "1"},
    };
    for (const auto &args : cases) {
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 2) << args.back() << "\n" << r.err;
    }
    EXPECT_EQ(camera_time(), 0);
}

TEST_F(Sim, RealClockRefusesSim)
{
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"sim", "time"}, {"sim", "advance", "1"}}) {
        const Outcome r = run(args, {"ZELMAR_SIM_CLOCK", "ZELMAR_SIM_STATE=" + dir_ + "/real"});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(contains(r.err, "real")) << r.err;
    }
}

// On a camera platform's libzelmar.so.1 (here the tests' service double,
// which has none of the virtual camera's test controls) the command starts
// and runs, every clock is real whatever the settings say, and `sim` says
// what it needs.
TEST_F(Sim, OnAPlatformLibraryWithoutTestControls)
{
    const std::string platform = std::string("LD_LIBRARY_PATH=") + YXPTZ_PLATFORM_DOUBLE_DIR;
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"status"}, {"move", "abs", "--pan", "10", "--wait"}}) {
        const Outcome r = run(args, {platform});
        EXPECT_EQ(r.status, 0) << args[0] << "\n" << r.out << r.err;
    }
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"sim", "time"}, {"sim", "advance", "1"}}) {
        const Outcome r = run(args, {platform});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(contains(r.err, "'yxptz sim' needs the virtual camera")) << r.err;
    }
    // A failure of the command's own domain, not the library's or the camera's.
    const Outcome r = run({"--json", "sim", "time"}, {platform});
    EXPECT_TRUE(contains(r.out, "{\"error\":{\"operation\":\"sim time\",\"domain\":\"yxptz-sim\","
                                "\"code\":1,"))
        << r.out;
    EXPECT_EQ(camera_time(), 0);
}

// On a manual clock a wait would never end: refused before anything is sent.
TEST_F(Sim, WaitsAreRefusedOnAManualClock)
{
    ok({"preset", "add", "gate"});
    const std::vector<std::vector<std::string>> cases = {
        {"move", "abs", "--pan", "10", "--wait"},
        {"move", "rel", "--pan", "10", "--wait"},
        {"move", "cont", "--pan", "0.5", "--for", "1"},
        {"home", "--wait"},
        {"preset", "goto", "gate", "--wait"},
        {"wait"},
        {"demo"},
        {"--json", "move", "abs", "--pan", "10", "--wait"},
    };
    for (const auto &args : cases) {
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 2) << args[0] << "\n" << r.out << r.err;
        EXPECT_TRUE(contains(r.err, "advance it with 'yxptz sim advance SECONDS'")) << r.err;
        if (args[0] == "--json") {
            EXPECT_TRUE(contains(r.out, "{\"error\":{\"operation\":\"usage\"")) << r.out;
        }
    }
    ok({"sim", "advance", "10"});
    const std::string status = ok({"status", "--json"});
    EXPECT_EQ(json_number(status, "pan"), 0) << status;
    EXPECT_TRUE(contains(ok({"preset", "list"}), "gate"));

    // Without a wait the same commands run.
    ok({"move", "abs", "--pan", "10"});
    ok({"move", "cont", "--pan", "0.5"});
    ok({"stop"});
}

} // namespace
