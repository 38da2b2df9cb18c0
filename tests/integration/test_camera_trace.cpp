// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The virtual camera's trace and the failures asked for.
#include "camera_fixture.h"

namespace
{

using namespace camera_fixture;

// Checks the trace line by line: each call below, from the zelmar_init that start() brings about
// to the final zelmar_cleanup, must leave its arguments and its outcome. The variable is set
// before start() because the trace has to begin with zelmar_init itself.
TEST_F(Camera, TraceHasOneLinePerCall)
{
    g_setenv("ZELMAR_SIM_TRACE", path("trace.log").c_str(), TRUE);
    start();
    gint32 id = add_group("app");
    Err err;
    // The first number of a pair is the kind of move, which the trace spells out: {1, 90} becomes
    // "abs 90", {2, 1} "rel 1" and {3, -50} "cont -50". An empty pair leaves the axis out and
    // shows as "-".
    move(1, "app", {1, 90}, {}, {3, -50}, 50, err.out(), 7);
    // Fails on purpose, as no group has this name: a refused call must be traced too, with its
    // error text after FALSE.
    move(1, "nobody", {2, 1}, {}, {}, 0, err.out());
    gint32 number = 0;
    zelmar_create_preset_name(1, "app", 0, "door", &number, nullptr);
    zelmar_remove_user_group(id, nullptr);
    zelmar_cleanup();

    const std::string trace = read_file(path("trace.log"));
    gchar **lines = g_strsplit(trace.c_str(), "\n", -1);
    ASSERT_EQ(g_strv_length(lines), 8u) << trace; // seven calls and the end of the last line
    const char *expected[] = {
        "zelmar_init() -> TRUE; 1 channel(s) from ",
        "zelmar_add_user_group(name=\"app\", priority=0, poll_timeout=60, flags=0, "
        "control_timeout=180) -> TRUE group_id=0",
        "zelmar_move_ptz_ext(invoke=0, channel=1, group=\"app\", pan=abs 90, tilt=-, "
        "zoom=cont -50, speed=50, cont_arg=7) -> TRUE",
        "zelmar_move_ptz_ext(invoke=0, channel=1, group=\"nobody\", pan=rel 1, tilt=-, zoom=-, "
        "speed=0, cont_arg=0) -> FALSE: there is no user group named “nobody”",
        "zelmar_create_preset_name(channel=1, group=\"app\", reserved=0, name=\"door\") -> TRUE "
        "number=1",
        "zelmar_remove_user_group(group_id=0) -> TRUE",
        "zelmar_cleanup() -> TRUE",
    };
    // The expected texts are fragments, searched for anywhere in the line, so what stands between
    // "zelmar[" and the call is left unchecked.
    for (int i = 0; i < 7; i++) {
        EXPECT_TRUE(g_str_has_prefix(lines[i], "zelmar[")) << lines[i];
        EXPECT_NE(std::strstr(lines[i], expected[i]), nullptr) << lines[i];
    }
    g_strfreev(lines);
}

// The trace goes to a regular file only: a FIFO is refused at once (without
// a reader it would hold the start-up in open()), and a link is not
// followed, so its target is left alone.
TEST_F(Camera, TraceGoesToARegularFileOnly)
{
    const std::string fifo = path("trace.fifo"), link = path("trace.link");
    const std::string target = path("target.log");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    write_file(target, "precious");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const struct {
        std::string setting, message;
    } cases[] = {
        {fifo, "ZELMAR_SIM_TRACE: " + fifo + " is not a regular file"},
        {link, "ZELMAR_SIM_TRACE: " + link + " is a symbolic link"},
        {dir_, "ZELMAR_SIM_TRACE: cannot open " + dir_},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting);
        // A child process per case keeps the changed environment, the alarm and the failed
        // start-up away from the test process and from the next case.
        const int code = in_child([&] {
            alarm(10); // a start-up held in open() ends the child
            zelmar_cleanup();
            g_setenv("ZELMAR_SIM_TRACE", c.setting.c_str(), TRUE);
            testing::internal::CaptureStderr();
            EXPECT_FALSE(zelmar_init());
            const std::string printed = testing::internal::GetCapturedStderr();
            EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
            // After the refused start-up, a later call must fail as well, with a configuration
            // error.
            Err err;
            EXPECT_FALSE(zelmar_add_user_group("app", 0, 60, 0, 180, nullptr, err.out()));
            EXPECT_TRUE(err.is(ERROR_CONFIG)) << err.message();
        });
        EXPECT_TRUE(exited(code)) << code;
    }
    EXPECT_EQ(read_file(target), "precious");
}

// With standard input closed, the trace or the lock file may get descriptor 0.
TEST_F(Camera, WorksWithStandardInputClosed)
{
    const int code = in_child([&] {
        zelmar_cleanup();
        // open() returns the lowest free descriptor, so the next file opened gets 0, a valid value
        // that must not be taken for "no file".
        close(0);
        g_setenv("ZELMAR_SIM_TRACE", path("trace.log").c_str(), TRUE);
        ASSERT_TRUE(zelmar_init());
        EXPECT_NE(read_file(path("trace.log")).find("zelmar_init() -> TRUE"), std::string::npos);
        zelmar_cleanup();
        // The second start-up runs without a trace, so that descriptor 0 is left for another file,
        // such as the lock file.
        g_unsetenv("ZELMAR_SIM_TRACE");
        ASSERT_TRUE(zelmar_init());
        EXPECT_GE(add_group("app"), 0);
        Err err;
        EXPECT_TRUE(move(1, "app", {1, 10}, {}, {}, 0, err.out())) << err.message();
        EXPECT_TRUE(hidden_files(dir_).empty());
    });
    EXPECT_TRUE(exited(code)) << code;
}

TEST_F(Camera, FailuresOnRequest)
{
    // After C unescaping, the value holds three rules. "busy\, try later" keeps its comma as text,
    // queue has no message, and in "c:\\x\y" the doubled backslash becomes one while "\y" stays,
    // giving c:\x\y. Names work with or without the zelmar_ prefix.
    g_setenv("ZELMAR_SIM_FAIL",
             "zelmar_goto_home=busy\\, try later, queue, goto_preset_name=c:\\\\x\\y", TRUE);
    start();
    add_group("app");
    Err err;
    EXPECT_FALSE(zelmar_goto_home(0, 1, "app", 0, 0, nullptr, nullptr, err.out()));
    EXPECT_TRUE(err.is(ERROR_INJECTED));
    EXPECT_EQ(err.message(), "busy, try later");
    EXPECT_FALSE(zelmar_goto_preset_name(0, 1, "app", 0, "door", 0, nullptr, nullptr, err.out()));
    EXPECT_EQ(err.message(), "c:\\x\\y") << "a backslash escapes only a comma or a backslash";
    QueueState q;
    EXPECT_FALSE(queue(1, "app", 0, q, err.out()));
    EXPECT_EQ(err.e, nullptr) << "a failure without an error";
    EXPECT_EQ(q.pos, -9) << "nothing written";
    EXPECT_TRUE(move(1, "app", {1, 10}, {}, {}, 0, err.out())) << "other calls work";

    zelmar_cleanup();
    // The * rule covers calls without a rule of their own, yet spares zelmar_init and the channel
    // count, as the next two checks show.
    g_setenv("ZELMAR_SIM_FAIL", "*=down,get_ptz_status", TRUE);
    ASSERT_TRUE(zelmar_init()) << "init fails only when named";
    EXPECT_EQ(zelmar_get_num_video_channels(), 1);
    // Starts at 5 to prove that the failed registration writes -1, unlike the failed queue call
    // above, which leaves its results untouched.
    gint32 id = 5;
    EXPECT_FALSE(zelmar_add_user_group("x", 0, 60, 0, 180, &id, err.out()));
    EXPECT_EQ(id, -1);
    EXPECT_EQ(err.message(), "down");
    ZelmarPtzStatus *s = nullptr;
    EXPECT_FALSE(zelmar_get_ptz_status(1, &s, err.out()));
    EXPECT_EQ(err.e, nullptr) << "the named rule wins over *";

    zelmar_cleanup();
    g_setenv("ZELMAR_SIM_FAIL", "init,get_num_video_channels", TRUE);
    EXPECT_FALSE(zelmar_init());
    // This function takes no error argument, so failure shows only as a count of 0.
    EXPECT_EQ(zelmar_get_num_video_channels(), 0);
}

} // namespace
