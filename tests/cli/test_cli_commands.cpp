// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The built yxptz command on the virtual camera: every subcommand, bad
// input, concurrent processes and a corrupt state file. Each test has a
// camera of its own (a state file in a fresh folder) running fast.
#include <csignal>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include "cli_command.h"
#include "run_command.h"

namespace
{

using command::Argv;
using command::exit_status;
using command::json_number;
using command::Outcome;

// Returns an empty string when the file can't be read, so callers can't tell a missing file from
// an empty one. A null error argument means the reason is dropped.
std::string read_file(const std::string &path)
{
    gchar *contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr))
        return {};
    // The explicit length keeps NUL bytes inside the file, where a plain C string would end at the
    // first. The text is copied before GLib's buffer is freed.
    std::string text(contents, length);
    g_free(contents);
    return text;
}

// Returns void because ASSERT_TRUE needs that. A failed write ends this helper and marks the test
// as failed, but the caller runs on.
void write_file(const std::string &path, const std::string &text)
{
    ASSERT_TRUE(
        g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr));
}

// Deletes depth first, since a folder must be empty before g_rmdir accepts it. Results are
// ignored, and a path that can't be opened as a folder goes straight to g_rmdir.
void remove_tree(const std::string &path)
{
    GDir *dir = g_dir_open(path.c_str(), 0, nullptr);
    if (dir) {
        // g_dir_read_name leaves out "." and "..", without which the recursion would climb or
        // loop. The name belongs to GLib and lasts until the next call, so child takes a copy.
        while (const gchar *name = g_dir_read_name(dir)) {
            const std::string child = path + "/" + name;
            if (g_file_test(child.c_str(), G_FILE_TEST_IS_DIR))
                remove_tree(child);
            else
                g_unlink(child.c_str());
        }
        g_dir_close(dir);
    }
    g_rmdir(path.c_str());
}

// Reads up to end of file or an error, then closes fd, which the caller must not use again. On a
// pipe the end comes once every writer has closed its side, so this blocks while the child still
// holds its output open.
std::string read_fd(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return text;
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Whether process pid has the file at path open.
bool has_open(GPid pid, const std::string &path)
{
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    GDir *d = g_dir_open(dir.c_str(), 0, nullptr);
    bool found = false;
    while (const gchar *name = d && !found ? g_dir_read_name(d) : nullptr) {
        gchar *target = g_file_read_link((dir + "/" + name).c_str(), nullptr);
        found = target && path == target;
        g_free(target);
    }
    if (d)
        g_dir_close(d);
    return found;
}

// Polls done every few milliseconds for at most ten seconds.
template <typename Done>
bool eventually(Done done)
{
    const gint64 end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!done()) {
        if (g_get_monotonic_time() > end)
            return false;
        g_usleep(3000);
    }
    return true;
}

// text as a JSON string, for the messages of these tests (line breaks,
// quotes and backslashes).
std::string json_string(const std::string &text)
{
    std::string out = "\"";
    for (const char c : text) {
        // Other control characters pass through unchanged, which is enough for the messages
        // compared here. The text '1\e[2J' with its one backslash becomes '1\\e[2J', and a line
        // break becomes a backslash and an n.
        if (c == '\n')
            out += "\\n";
        else if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out + "\"";
}

// Two channels: 1 with every capability, 2 without PTZ; motion twenty
// times faster than real time.
constexpr const char *CAMERA_CONFIG = "[camera]\n"
                                      "channels = 2\n"
                                      "time_scale = 20\n"
                                      "\n"
                                      "[channel 2]\n"
                                      "ptz = false\n";

class Command : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gchar *dir = g_dir_make_tmp("yxptz-cli-XXXXXX", nullptr);
        // Checked before the assignment below, because building a std::string from a null pointer
        // is undefined.
        ASSERT_NE(dir, nullptr);
        dir_ = dir;
        g_free(dir);
        config_ = dir_ + "/camera.conf";
        state_ = dir_ + "/camera.state";
        // The state file is left for the commands to create; a test that needs special contents
        // writes it itself.
        write_file(config_, CAMERA_CONFIG);
    }

    // Runs after a failed ASSERT in the test body too, so the folder goes either way.
    void TearDown() override { remove_tree(dir_); }

    // Builds the child's environment from a copy of this process's, leaving the test process
    // itself untouched. The GLib calls take the array and hand back one that may have moved, so
    // each result has to be assigned to env again.
    std::vector<std::string> environment(const std::vector<std::string> &extra) const
    {
        gchar **env = g_get_environ();
        // Settings from the shell that started the tests would otherwise reach the commands and
        // change their results.
        for (const char *name : {"ZELMAR_SIM_TRACE", "ZELMAR_SIM_FAIL", "YX_PACKAGE_CONF"})
            env = g_environ_unsetenv(env, name);
        env = g_environ_setenv(env, "ZELMAR_SIM_CONFIG", config_.c_str(), TRUE);
        env = g_environ_setenv(env, "ZELMAR_SIM_STATE", state_.c_str(), TRUE);
        // Files a command puts under XDG_STATE_HOME land in the test's folder, not in the user's
        // own, and are removed with it.
        env = g_environ_setenv(env, "XDG_STATE_HOME", dir_.c_str(), TRUE);
        // The extra settings go in last, so a ZELMAR_SIM_FAIL given by a test survives the removal
        // above.
        env = command::with_settings(env, extra);
        std::vector<std::string> out;
        for (gchar **entry = env; *entry; ++entry)
            out.emplace_back(*entry);
        g_strfreev(env);
        return out;
    }

    // yxptz with args; in a cross build it starts under the emulator.
    Argv command_line(const std::vector<std::string> &args) const
    {
        // The macro sits in a braced list because it may expand to more than one string, such as
        // an emulator and then the program. The arguments must follow all of these.
        std::vector<std::string> argv{YXPTZ_CLI_COMMAND};
        argv.insert(argv.end(), args.begin(), args.end());
        return Argv(argv);
    }

    // Waits for the command to end and judges nothing: a non-zero status is an ordinary result
    // here, for tests of failures. argv and envp are named variables so that the pointers from
    // get() stay valid during the call.
    Outcome run(const std::vector<std::string> &args, const std::vector<std::string> &extra = {})
    {
        Argv argv = command_line(args);
        Argv envp(environment(extra));
        return command::run_sync(argv.get(), envp.get());
    }

    // Runs yxptz with args to its end, its standard output to out_fd (or
    // kept when -1), setup called in the child before it starts.
    Outcome run_with(const std::vector<std::string> &args, int out_fd,
                     GSpawnChildSetupFunc setup = nullptr, gpointer data = nullptr)
    {
        Argv argv = command_line(args);
        Argv envp(environment({}));
        Outcome result;
        GPid pid = 0;
        int out = -1;
        int err = -1;
        g_autoptr(GError) error = nullptr;
        if (!g_spawn_async_with_pipes_and_fds(nullptr, argv.get(), envp.get(),
                                              G_SPAWN_DO_NOT_REAP_CHILD, setup, data, -1, out_fd,
                                              -1, nullptr, nullptr, 0, &pid, nullptr,
                                              out_fd < 0 ? &out : nullptr, &err, &error)) {
            ADD_FAILURE() << error->message;
            return result;
        }
        if (out >= 0)
            result.out = read_fd(out);
        result.err = read_fd(err);
        int wait_status = 0;
        waitpid(pid, &wait_status, 0);
        g_spawn_close_pid(pid);
        result.status = exit_status(wait_status);
        return result;
    }

    // Runs a command that must succeed and returns its standard output.
    std::string ok(const std::vector<std::string> &args)
    {
        const Outcome r = run(args);
        std::string line = "yxptz";
        for (const std::string &arg : args)
            line += " " + arg;
        // An EXPECT, as ASSERT can't be used in a function that returns a value. After a failure
        // the test goes on with whatever the command printed.
        EXPECT_EQ(r.status, 0) << line << "\n" << r.out << r.err;
        return r.out;
    }

    // The names of the files in the camera's folder and their contents.
    std::string snapshot() const
    {
        // The set sorts the names. Folder order is not fixed, and two snapshots of the same files
        // must compare equal.
        std::set<std::string> names;
        GDir *dir = g_dir_open(dir_.c_str(), 0, nullptr);
        while (const gchar *name = g_dir_read_name(dir))
            names.insert(name);
        g_dir_close(dir);
        std::string text;
        for (const std::string &name : names)
            text += name + "\n" + read_file(dir_ + "/" + name) + "\n";
        return text;
    }

    // The test's own folder, holding the two files below; its contents are what snapshot()
    // compares.
    std::string dir_;
    std::string config_;
    // Handed to the commands as ZELMAR_SIM_STATE. Tests also read and rewrite the file directly to
    // play another application or a damaged disk.
    std::string state_;
};

TEST_F(Command, InfoShowsEveryChannel)
{
    // Without --channel, a channel that has no PTZ is just a line in a successful listing; ok()
    // insists on exit status 0.
    std::string out = ok({"info"});
    EXPECT_TRUE(contains(out, "video channels: 2")) << out;
    EXPECT_TRUE(contains(out, "ABS_PAN REL_PAN CONT_PAN ABS_TILT REL_TILT CONT_TILT ABS_ZOOM "
                              "REL_ZOOM CONT_ZOOM"))
        << out;
    EXPECT_TRUE(contains(out, "pan limits     -180 to 180 degrees")) << out;
    EXPECT_TRUE(contains(out, "tilt limits    -90 to 20 degrees")) << out;
    EXPECT_TRUE(contains(out, "zoom limits    0 to 1 (unit-less)")) << out;
    EXPECT_TRUE(contains(out, "field of view  62 x")) << out;
    EXPECT_TRUE(contains(out, "channel 2: no PTZ")) << out;

    out = ok({"info", "--channel", "1", "--unitless", "--json"});
    EXPECT_TRUE(contains(out, "\"channels\":2")) << out;
    // A unit-less pan is degrees divided by 360, so the limits of -180 and 180 become -0.5 and
    // 0.5.
    EXPECT_TRUE(contains(out, "\"pan\":{\"min\":-0.5,\"max\":0.5}")) << out;
    EXPECT_TRUE(contains(out, "\"YX_PTZ_MOVE_CONT_ZOOM\"")) << out;
    // This doesn't clash with "channels":2 above: the s comes before the closing quote, so the two
    // patterns can't match the same text.
    EXPECT_FALSE(contains(out, "\"channel\":2")) << out;

    // Asked for by number, a channel without PTZ is an error.
    const Outcome r = run({"info", "--channel", "2"});
    // Status 1 stands for an error met while carrying out a command; a command line that is
    // refused gives 2, as RefusesBadInputAndChangesNothing checks.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "yxptz: capabilities of channel 2:")) << r.err;
    EXPECT_TRUE(contains(r.err, "YXPTZError code 5")) << r.err;
}

TEST_F(Command, MovesAndReportsThePosition)
{
    std::string out = ok(
        {"move", "abs", "--pan", "30", "--tilt", "-15", "--zoom", "0.5", "--speed", "1", "--wait"});
    EXPECT_TRUE(g_str_has_prefix(out.c_str(), "absolute move on channel 1: pan 30 degrees, tilt "
                                              "-15 degrees, zoom 0.5, speed 1\n"))
        << out;
    EXPECT_TRUE(contains(out, "stopped after")) << out;

    out = ok({"status", "--json"});
    EXPECT_EQ(json_number(out, "pan"), 30);
    EXPECT_EQ(json_number(out, "tilt"), -15);
    EXPECT_NEAR(json_number(out, "zoom"), 0.5, 0.0001);
    EXPECT_TRUE(contains(out, "\"moving\":false")) << out;

    // A timeout of 0 waits for as long as the move takes.
    out = ok({"move", "abs", "--unitless", "--pan", "0.25", "--wait", "--timeout", "0"});
    EXPECT_TRUE(contains(out, "stopped after")) << out;
    EXPECT_EQ(json_number(ok({"status", "--json"}), "pan"), 90); // a quarter turn
    ok({"move", "abs", "--pan", "30", "--wait"});

    ok({"move", "rel", "--pan", "-0.125", "--unitless", "--wait"}); // by -45 degrees
    out = ok({"status", "--unitless", "--native-zoom"});
    EXPECT_TRUE(contains(out, "pan     -0.04167\n")) << out; // -15 / 360
    EXPECT_TRUE(contains(out, "tilt    -0.04167\n")) << out;
    EXPECT_TRUE(contains(out, "(native)")) << out;
    EXPECT_TRUE(contains(out, "moving  no")) << out;

    // The camera clamps at its limits. Its own speed goes without saying.
    out = ok({"move", "abs", "--tilt", "45", "--wait"});
    EXPECT_TRUE(g_str_has_prefix(out.c_str(), "absolute move on channel 1: tilt 45 degrees\n"))
        << out;
    EXPECT_EQ(json_number(ok({"status", "--json"}), "tilt"), 20);

    out = ok({"home", "--speed", "1", "--wait"});
    EXPECT_TRUE(g_str_has_prefix(out.c_str(), "channel 1 going home at speed 1\n")) << out;
    out = ok({"status", "--json"});
    EXPECT_EQ(json_number(out, "pan"), 0);
    EXPECT_EQ(json_number(out, "tilt"), 0);
    EXPECT_EQ(json_number(out, "zoom"), 0);
}

TEST_F(Command, RunsAndStopsContinuousMoves)
{
    std::string out = ok({"move", "cont", "--pan", "0.1", "--for", "0.2"});
    EXPECT_TRUE(contains(out, "continuous move on channel 1: pan speed 0.1")) << out;
    EXPECT_TRUE(contains(out, "stopped after 0.2 s")) << out;
    out = ok({"status", "--json"});
    EXPECT_TRUE(contains(out, "\"moving\":false")) << out;
    EXPECT_GT(json_number(out, "pan"), 0);

    // A tilt alone is stopped too. Slow enough that the tilt is far from its
    // limit when the stop comes, however late.
    write_file(config_, std::string(CAMERA_CONFIG) + "\n[channel 1]\nmax_tilt_speed = 1\n");
    ok({"move", "cont", "--tilt", "-0.5", "--for", "0.3"});
    out = ok({"status", "--json"});
    EXPECT_TRUE(contains(out, "\"moving\":false")) << out;
    EXPECT_LT(json_number(out, "tilt"), 0) << out;
    EXPECT_GT(json_number(out, "tilt"), -90) << out;
    write_file(config_, CAMERA_CONFIG);

    // Without --for the move runs on after the command, until a stop.
    ok({"move", "cont", "--pan", "-0.02"});
    EXPECT_TRUE(contains(ok({"status"}), "moving  yes"));
    out = ok({"stop", "--pan-tilt"});
    EXPECT_TRUE(contains(out, "stopped continuous movement on channel 1: pan and tilt")) << out;
    EXPECT_TRUE(contains(ok({"status"}), "moving  no"));

    // Or until a limit: wait sees it come to rest there.
    ok({"move", "cont", "--tilt", "-1", "--json"});
    out = ok({"wait", "--json"});
    EXPECT_EQ(json_number(out, "tilt"), -90) << out;
    EXPECT_TRUE(contains(ok({"stop"}), "pan, tilt and zoom"));
}

TEST_F(Command, WaitShowsTheProgress)
{
    // A slow continuous pan that runs on until the stop below (the limit is
    // some 15 s away), however long each command takes to start.
    ok({"move", "cont", "--pan", "-0.005"});
    // Running out of time is an error for wait, but it doesn't stop the camera. The next part
    // needs the pan still running.
    const Outcome timed_out = run({"wait", "--timeout", "0.05"});
    EXPECT_EQ(timed_out.status, 1);
    EXPECT_TRUE(contains(timed_out.err, "yxptz: wait: still moving after")) << timed_out.err;

    // Elsewhere than on a terminal: one plain line per change. Once wait has
    // shown the camera moving, the pan is stopped; wait sees it at rest.
    Argv wait_argv = command_line({"wait", "--interval", "20"});
    Argv envp(environment({}));
    GPid pid = 0;
    int pipe_out = -1;
    GError *error = nullptr;
    // G_SPAWN_DO_NOT_REAP_CHILD leaves the child for waitpid below; without it GLib would reap it
    // and the exit status would be lost. The message after the assertion is evaluated on failure
    // alone, when error is set, so the null pointer of a success is not followed.
    ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, wait_argv.get(), envp.get(),
                                         G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, nullptr,
                                         &pipe_out, nullptr, &error))
        << error->message;
    std::string out;
    char c = 0;
    // Reads byte by byte to stop right after the first line and leave the rest for read_fd. End of
    // file also ends the loop, so a command that dies early can't hang the test.
    while (out.find('\n') == std::string::npos && read(pipe_out, &c, 1) == 1)
        out += c;
    // Sent after the first line has arrived. A stop before that could leave wait with no moving
    // camera to show.
    ok({"stop", "--pan-tilt"});
    // The pipe is emptied before waitpid: a child blocked on a full pipe would never exit.
    out += read_fd(pipe_out);
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    g_spawn_close_pid(pid);
    EXPECT_EQ(exit_status(wait_status), 0) << out;
    // Splits the output and drops empty pieces, such as the one g_strsplit gives after the final
    // line break.
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> v;
        gchar **split = g_strsplit(out.c_str(), "\n", -1);
        for (gchar **l = split; *l; ++l)
            if (**l)
                v.emplace_back(*l);
        g_strfreev(split);
        return v;
    }();
    // At least one moving line, one stopped line and the closing summary. It has to be an ASSERT,
    // because size() - 2 below would wrap round on a shorter list.
    ASSERT_GE(lines.size(), 3u) << out;
    // The exact pan depends on timing, so only its sign is checked, and the suffix pins the rest
    // of the line.
    EXPECT_TRUE(g_str_has_prefix(lines[0].c_str(), "  pan -")) << out;
    EXPECT_TRUE(g_str_has_suffix(lines[0].c_str(), "  tilt 0  zoom 0  moving")) << out;
    const std::string &at_rest = lines[lines.size() - 2];
    EXPECT_TRUE(g_str_has_prefix(at_rest.c_str(), "  pan -")) << out;
    EXPECT_TRUE(g_str_has_suffix(at_rest.c_str(), "  tilt 0  zoom 0  stopped")) << out;
    EXPECT_TRUE(g_str_has_prefix(lines.back().c_str(), "stopped after")) << out;
    EXPECT_FALSE(contains(out, "\r")) << out;

    // On a terminal: one line, rewritten in place, with the target.
    int master = -1;
    int slave = -1;
    // A pseudo-terminal makes the command's output a terminal, which a pipe can't do; this test
    // reads the master side.
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    Argv argv = command_line({"move", "abs", "--pan", "170", "--speed", "0.05", "--wait"});
    // The slave side becomes both standard output and standard error. The environment is the one
    // built for the first child, so both act on the same camera.
    ASSERT_TRUE(g_spawn_async_with_fds(nullptr, argv.get(), envp.get(), G_SPAWN_DO_NOT_REAP_CHILD,
                                       nullptr, nullptr, &pid, -1, slave, slave, &error))
        << error->message;
    // The parent has to give up its copy of the slave side. While any copy is open, the read loop
    // below would wait for ever after the child has gone.
    close(slave);
    std::string screen;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            break; // EIO once the command has closed the terminal
        screen.append(buffer, static_cast<size_t>(n));
    }
    close(master);
    waitpid(pid, &wait_status, 0);
    g_spawn_close_pid(pid);
    EXPECT_EQ(exit_status(wait_status), 0) << screen;
    // The carriage return goes back to the start of the line and the escape sequence clears it to
    // the end, so a shorter text leaves nothing of a longer one behind.
    EXPECT_TRUE(contains(screen, "\r\033[K  pan ")) << screen;
    EXPECT_TRUE(contains(screen, " -> 170  tilt 0  zoom 0  moving")) << screen;
    EXPECT_TRUE(contains(screen, "pan 170 -> 170  tilt 0  zoom 0  stopped")) << screen;
}

TEST_F(Command, ManagesPresetsByNumberAndName)
{
    // A preset takes the position at the moment it is added, so each move is waited for first.
    ok({"move", "abs", "--pan", "10", "--tilt", "-5", "--wait"});
    EXPECT_TRUE(
        contains(ok({"preset", "add", "front door"}), "preset 1 'front door' stored on channel 1"));
    ok({"move", "abs", "--pan", "-20", "--wait"});
    // Numbers are given out from 1 upwards, so the second preset gets 2.
    EXPECT_EQ(json_number(ok({"preset", "add", "window", "--json"}), "number"), 2);

    std::string out = ok({"preset", "list"});
    EXPECT_TRUE(contains(out, "channel 1: 2 presets")) << out;
    EXPECT_TRUE(contains(out, "front door")) << out;
    out = ok({"preset", "list", "--json"});
    EXPECT_TRUE(contains(out, "{\"number\":1,\"name\":\"front door\",\"pan\":10,\"tilt\":-5,"))
        << out;
    // The second move gave pan alone, so window keeps the tilt of -5 from the first.
    EXPECT_TRUE(contains(out, "{\"number\":2,\"name\":\"window\",\"pan\":-20,\"tilt\":-5,")) << out;
    // Compared as a whole: the names and their line breaks, with no heading or count.
    EXPECT_EQ(ok({"preset", "list", "--names"}), "front door\nwindow\n");
    EXPECT_EQ(ok({"preset", "list", "--names", "--json"}),
              "{\"channel\":1,\"names\":[\"front door\",\"window\"]}\n");

    // set stores the current position again; goto by number and by name.
    ok({"move", "abs", "--pan", "40", "--wait"});
    EXPECT_TRUE(contains(ok({"preset", "set", "window"}),
                         "preset 'window' of channel 1 set to the current position"));
    // The camera already stands at pan 40, where window was just set. Going to preset 1 at pan 10
    // first makes the later goto a real move, and its arrival at 40, not the old -20, shows that
    // set replaced the position.
    ok({"preset", "goto", "1", "--speed", "1", "--wait"});
    EXPECT_EQ(json_number(ok({"status", "--json"}), "pan"), 10);
    out = ok({"preset", "goto", "window", "--wait"});
    EXPECT_TRUE(contains(out, "channel 1 going to preset 'window'")) << out;
    EXPECT_EQ(json_number(ok({"status", "--json"}), "pan"), 40);

    EXPECT_TRUE(contains(ok({"preset", "remove", "1"}), "preset 1 removed from channel 1"));
    ok({"preset", "remove", "window"});
    EXPECT_TRUE(contains(ok({"preset", "list"}), "channel 1: no presets"));

    // Both presets are gone by now. An unknown name is well-formed input, so it fails with status
    // 1 and a library code, not as a usage error.
    const Outcome missing = run({"preset", "goto", "nowhere"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(contains(missing.err, "yxptz: preset goto: ")) << missing.err;
    EXPECT_TRUE(contains(missing.err, "(YXPTZError code 6)")) << missing.err;
}

TEST_F(Command, SendsTheFourQueueRequests)
{
    std::string out = ok({"queue", "request"});
    EXPECT_TRUE(contains(out, "queue request on channel 1\n  queue_pos        1\n")) << out;
    // The holder of control: no time to wait, the full poll time.
    out = ok({"--json", "queue", "request"});
    EXPECT_EQ(json_number(out, "queue_pos"), 1) << out;
    EXPECT_EQ(json_number(out, "time_to_pos_one"), 0) << out;
    EXPECT_EQ(json_number(out, "poll_time"), 60) << out;

    // One group sends them all, in order.
    out = ok({"queue", "request", "query", "poll", "drop", "query", "--json"});
    EXPECT_TRUE(
        g_str_has_prefix(out.c_str(), "{\"channel\":1,\"requests\":[{\"request\":\"request\","))
        << out;
    for (const char *request : {"query", "poll", "drop"})
        EXPECT_TRUE(contains(out, std::string("{\"request\":\"") + request + "\"")) << out;
    EXPECT_TRUE(contains(out, "\"queue_pos\":1,")) << out;
    EXPECT_TRUE(contains(out, "\"time_to_pos_one\":")) << out;
    EXPECT_TRUE(contains(out, "\"poll_time\":")) << out;

    // The group of a command ends with it: a later command's poll finds no
    // place to renew.
    const Outcome r = run({"queue", "poll"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "yxptz: queue poll: ")) << r.err;
    EXPECT_TRUE(contains(r.err, "(YXPTZError code 4)")) << r.err;
}

TEST_F(Command, ReportsLibraryAndServiceErrors)
{
    Outcome r = run({"--channel", "3", "status"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "yxptz: status: The video channel is out of range (YXPTZError code 3)\n");

    r = run({"home", "--json"}, {"ZELMAR_SIM_FAIL=zelmar_goto_home=motor jammed"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "yxptz: home: motor jammed (YXPTZError code 6)\n");
    EXPECT_EQ(r.out, "{\"error\":{\"operation\":\"home\",\"domain\":\"YXPTZError\",\"code\":6,"
                     "\"message\":\"motor jammed\"}}\n");

    // A C1 control character in a message (U+009B starts a terminal control
    // sequence) reaches neither output as itself: the virtual camera shows
    // it escaped, and the JSON writer escapes any that a platform's message
    // would carry (tested on its own with every control character).
    r = run({"home", "--json"}, {"ZELMAR_SIM_FAIL=zelmar_goto_home=a\xc2\x80"
                                 "b\xc2\x9b"
                                 "31mc\xc2\x9f"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, "\"message\":\"a\\\\u0080b\\\\u009b31mc\\\\u009f\"")) << r.out;
    EXPECT_EQ(r.err, "yxptz: home: a\\\\u0080b\\\\u009b31mc\\\\u009f (YXPTZError code 6)\n");
    for (const std::string *text : {&r.out, &r.err})
        EXPECT_FALSE(contains(*text, "\xc2\x80") || contains(*text, "\xc2\x9b") ||
                     contains(*text, "\xc2\x9f"))
            << *text;

    // A failure without a message still fails.
    r = run({"stop"}, {"ZELMAR_SIM_FAIL=zelmar_move_ptz_ext"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "yxptz: stop")) << r.err;
}

TEST_F(Command, RefusesBadInputAndChangesNothing)
{
    ok({"preset", "add", "kept"});
    const std::string before = snapshot();
    ASSERT_TRUE(contains(before, "camera.state")) << before;

    const struct {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{"frobnicate"}, "yxptz: unknown command 'frobnicate'\nTry 'yxptz --help'.\n"},
        {{"move", "abs", "--pan", "12,5"},
         "yxptz: --pan: '12,5' is not a decimal number\nTry 'yxptz move abs --help'.\n"},
        {{"move", "abs", "--pan", "361"},
         "yxptz: --pan: 361 is out of range (-360 to 360)\nTry 'yxptz move abs --help'.\n"},
        {{"move", "cont", "--zoom", "-1.00001"},
         "yxptz: --zoom: -1.00001 is out of range (-1 to 1)\nTry 'yxptz move cont --help'.\n"},
        {{"--channel", "0", "preset", "add", "x"},
         "yxptz: --channel: 0 is out of range (channels are numbered from 1)\n"
         "Try 'yxptz preset add --help'.\n"},
        {{"home", "-c", "0"},
         "yxptz: --channel: 0 is out of range (channels are numbered from 1)\n"
         "Try 'yxptz home --help'.\n"},
        {{"preset", "remove", "0"},
         "yxptz: preset number 0 is out of range (1 to 2147483647)\n"
         "Try 'yxptz preset remove --help'.\n"},
        {{"queue"},
         "yxptz: 'queue' needs one of: request, drop, query, poll\nTry 'yxptz queue --help'.\n"},
        {{"status", "--speed", "1"}, "yxptz: unknown option --speed\nTry 'yxptz status --help'.\n"},
        // Escaped, and a C1 control character is refused like the others.
        {{"move", "abs", "--pan", "1\x1b[2J"},
         "yxptz: --pan: '1\\e[2J' is not a decimal number\nTry 'yxptz move abs --help'.\n"},
        {{"preset", "add", "x\xc2\x85y"},
         "yxptz: the preset name contains a control character\n"
         "Try 'yxptz preset add --help'.\n"},
        {{"preset", "goto",
          "ab\xe2\x80\xae"
          "cd"},
         "yxptz: the preset name contains an invisible format character (U+202E)\n"
         "Try 'yxptz preset goto --help'.\n"},
        {{"stauts"},
         "yxptz: unknown command 'stauts' (did you mean 'status'?)\n"
         "Try 'yxptz --help'.\n"},
    };
    for (const auto &c : cases) {
        const Outcome r = run(c.args);
        SCOPED_TRACE(c.message);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(snapshot(), before);

        // With --json, anywhere on the line, the same as the error object,
        // the pointer to the help a member of its own.
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        const Outcome json = run(args);
        const std::string text = std::string(c.message).substr(7); // without "yxptz: "
        const std::size_t hint = text.rfind("\nTry '");
        ASSERT_NE(hint, std::string::npos);
        EXPECT_EQ(json.status, 2);
        EXPECT_EQ(json.err, c.message);
        EXPECT_EQ(json.out, "{\"error\":{\"operation\":\"usage\",\"domain\":null,\"code\":null,"
                            "\"message\":" +
                                json_string(text.substr(0, hint)) + ",\"hint\":" +
                                json_string(text.substr(hint + 1, text.size() - hint - 2)) +
                                "}}\n");
        EXPECT_EQ(snapshot(), before);
    }

    const Outcome help = run({"preset", "goto", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(g_str_has_prefix(help.out.c_str(), "Usage:\n  yxptz preset goto [OPTION"))
        << help.out;
    const Outcome version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "yxptz " YXPTZ_VERSION "\n");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Command, JsonCarriesWhatTheTextShows)
{
    // The expected texts are prefixes: the last one ends at elapsed_ms, since the time varies.
    // Axes that weren't given are absent, a speed left out of a relative move shows as 0, and
    // --for 0.05 becomes 50 milliseconds.
    const struct {
        std::vector<std::string> args;
        const char *json;
    } cases[] = {
        {{"move", "abs", "--pan", "12.5", "--tilt", "-3.25", "--zoom", "0.3", "--speed", "0.7"},
         "{\"channel\":1,\"move\":\"absolute\",\"pan\":12.5,\"tilt\":-3.25,\"zoom\":0.3,"
         "\"speed\":0.7,\"pan_tilt_space\":\"degrees\"}\n"},
        {{"move", "rel", "--tilt", "0.25", "--unitless"},
         "{\"channel\":1,\"move\":\"relative\",\"tilt\":0.25,\"speed\":0,"
         "\"pan_tilt_space\":\"unitless\"}\n"},
        {{"move", "cont", "--pan", "-0.5", "--zoom", "0.25"},
         "{\"channel\":1,\"move\":\"continuous\",\"pan_speed\":-0.5,\"zoom_speed\":0.25,"
         "\"stopped\":false}\n"},
        {{"move", "cont", "--tilt", "0.125", "--for", "0.05"},
         "{\"channel\":1,\"move\":\"continuous\",\"tilt_speed\":0.125,\"stopped\":true,"
         "\"duration_ms\":50}\n"},
        {{"stop", "--zoom"}, "{\"channel\":1,\"pan_tilt\":false,\"zoom\":true}\n"},
        {{"home", "--speed", "0.7"}, "{\"channel\":1,\"move\":\"home\",\"speed\":0.7}\n"},
        {{"home", "--speed", "1", "--wait"},
         "{\"channel\":1,\"move\":\"home\",\"speed\":1,\"stopped\":{\"elapsed_ms\":"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        const std::string out = ok(args);
        SCOPED_TRACE(c.json);
        EXPECT_TRUE(g_str_has_prefix(out.c_str(), c.json)) << out;
        // The first line break must be the last character, so there is exactly one line. Empty
        // output would slip through, as both sides would then be npos, but the prefix check above
        // catches it.
        EXPECT_EQ(out.find('\n'), out.size() - 1) << out; // one object
    }
    ok({"stop"});

    // A shut-down that fails after the command joins its one object.
    const Outcome r =
        run({"--json", "preset", "add", "kept"}, {"ZELMAR_SIM_FAIL=zelmar_remove_user_group=gone"});
    // The preset was stored before the shut-down failed, so the object carries its number as well
    // as the error, and the exit status still reports the failure.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(g_str_has_prefix(r.out.c_str(), "{\"channel\":1,\"number\":1,\"name\":\"kept\","
                                                "\"error\":{\"operation\":\"shut-down\","))
        << r.out;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
    EXPECT_TRUE(contains(r.err, "yxptz: shut-down: ")) << r.err;
}

TEST_F(Command, ListsPresetsAlignedByWhatTheTerminalShows)
{
    // Three characters and nine bytes, but six terminal columns. Padding by bytes or by characters
    // would put the numbers out of line.
    ok({"preset", "add", "日本語"});
    ok({"preset", "add", "plain"});
    // The literal is split because c is a hexadecimal digit and would be read as part of the
    // escape before it. The name is six code points but fills five columns.
    ok({"preset", "add",
        "e\xcc\x81"
        "cole"}); // e and a combining accent
    const std::string out = ok({"preset", "list"});
    const std::string tail = "     0.00      0.00          0\n";
    EXPECT_TRUE(contains(out, "  number  name" + std::string(20, ' ') +
                                  "       pan      tilt zoom steps\n"))
        << out;
    // The name column is 24 wide: 6 + 18 here, 5 + 19 for the next two rows and 4 + 20 for the
    // heading. The extra space separates it from the pan column.
    EXPECT_TRUE(contains(out, "       1  日本語" + std::string(18 + 1, ' ') + tail)) << out;
    EXPECT_TRUE(contains(out, "       2  plain" + std::string(19 + 1, ' ') + tail)) << out;
    EXPECT_TRUE(contains(out, "       3  e\xcc\x81"
                              "cole" +
                                  std::string(19 + 1, ' ') + tail))
        << out;
    EXPECT_TRUE(contains(ok({"preset", "list", "--json"}), "\"name\":\"plain\",\"pan\":0,"
                                                           "\"tilt\":0,\"zoom_steps\":0}"));
}

// Names that another application stored with characters that reorder the
// text around them are shown escaped, and are not offered as names a
// command line can give. (The virtual camera stores no control characters.)
TEST_F(Command, ShowsNamesOfOtherApplicationsEscaped)
{
    ok({"preset", "add", "plain"});
    // A harmless name under which the camera writes a complete entry; the name alone is then
    // swapped in the file.
    ok({"preset", "add", "placeholder"});
    // As another application would have stored it.
    const std::string state = read_file(state_);
    // The bytes are U+202E, then U+200E and U+2028 after "cd". The literal is split before c for
    // the same reason as any hexadecimal escape followed by a hexadecimal digit.
    const std::string stored = "ab\xe2\x80\xae"
                               "cd\xe2\x80\x8e\xe2\x80\xa8x";
    const auto at = state.find("name=placeholder");
    // Stops here if the name isn't found, because substr would throw on npos.
    ASSERT_NE(at, std::string::npos) << state;
    write_file(state_, state.substr(0, at) + "name=" + stored +
                           state.substr(at + std::string("name=placeholder").size()));

    const std::string text = ok({"preset", "list"});
    EXPECT_TRUE(contains(text, "ab\\u202ecd\\u200e\\u2028x")) << text;
    // All three characters begin with these two bytes in UTF-8, so one search shows that none was
    // printed raw.
    EXPECT_FALSE(contains(text, "\xe2\x80")) << text;
    const std::string json = ok({"preset", "list", "--json"});
    // The escapes are JSON's own, so a parser gets the stored name back unchanged.
    EXPECT_TRUE(contains(json, "\"name\":\"ab\\u202ecd\\u200e\\u2028x\"")) << json;
    EXPECT_EQ(ok({"preset", "list", "--names"}), "plain\n");
}

// A hang-up or a closed pipe ends a command like Ctrl-C: a timed continuous
// move is stopped and the library shut down, so no user of the group stays
// behind in the camera.
TEST_F(Command, HangUpAndClosedPipeEndTheCommandCleanly)
{
    for (const int signal_number : {SIGHUP, SIGPIPE, SIGINT}) {
        SCOPED_TRACE(signal_number);
        // Thirty seconds is far longer than the test needs, so it is the signal that ends the
        // command and not its timer.
        Argv argv = command_line({"move", "cont", "--pan", "0.01", "--for", "30"});
        Argv envp(environment({}));
        GPid pid = 0;
        int out = -1;
        GError *error = nullptr;
        ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, argv.get(), envp.get(),
                                             G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid,
                                             nullptr, &out, nullptr, &error))
            << error->message;
        // Once the move is under way, the signal.
        std::string text;
        char c = 0;
        // The first line shows that the move has begun. A signal sent sooner could arrive before
        // the command is ready to handle it.
        while (text.find('\n') == std::string::npos && read(out, &c, 1) == 1)
            text += c;
        EXPECT_TRUE(contains(text, "continuous move on channel 1")) << text;
        // SIGPIPE is sent directly too, and the pipe stays open until the child has been reaped,
        // so the signal is the one thing that ends the command.
        kill(pid, signal_number);
        int wait_status = 0;
        waitpid(pid, &wait_status, 0);
        g_spawn_close_pid(pid);
        close(out);
        // 130 is 128 + 2, the usual status after SIGINT. It is expected for all three signals, not
        // 129 for SIGHUP or 141 for SIGPIPE.
        EXPECT_EQ(exit_status(wait_status), 130);

        EXPECT_TRUE(contains(ok({"status"}), "moving  no"));
        // A user left in the group would show up as an entry of this name in the state file, which
        // also carries over to the next signal's turn.
        EXPECT_FALSE(contains(read_file(state_), "name=yxptz")) << read_file(state_);
    }
}

// A hang-up ends a wait for the camera's lock as SIGTERM does: at once, with
// 130, however long the camera would wait.
TEST_F(Command, HangUpEndsAWaitForTheLock)
{
    ok({"status"});
    const std::string lock = state_ + ".lock";
    const int held = open(lock.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    Argv argv = command_line({"status"});
    Argv envp(environment({"ZELMAR_SIM_LOCK_TIMEOUT=20"}));
    GPid pid = 0;
    GError *error = nullptr;
    ASSERT_TRUE(g_spawn_async(nullptr, argv.get(), envp.get(),
                              static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD |
                                                       G_SPAWN_STDOUT_TO_DEV_NULL |
                                                       G_SPAWN_STDERR_TO_DEV_NULL),
                              nullptr, nullptr, &pid, &error))
        << error->message;
    EXPECT_TRUE(eventually([&] { return has_open(pid, lock); }));
    const gint64 begun = g_get_monotonic_time();
    kill(pid, SIGHUP);
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    g_spawn_close_pid(pid);
    close(held);
    EXPECT_EQ(exit_status(wait_status), 130);
    EXPECT_LT(g_get_monotonic_time() - begun, 10 * G_USEC_PER_SEC); // not the 20 s
}

// Beyond the file size limit a preset change fails with a message rather
// than killing the command, and leaves the state file as it was.
TEST_F(Command, FileSizeLimitFailsAPresetChange)
{
    // With two presets stored, the lock file has room for a third: only
    // the state file grows.
    ok({"preset", "add", "kept"});
    ok({"preset", "add", "also kept"});
    const std::string before = read_file(state_);
    struct rlimit limit = {before.size(), before.size()};
    const Outcome r = run_with(
        {"preset", "add", "one more"}, -1,
        [](gpointer data) { setrlimit(RLIMIT_FSIZE, static_cast<struct rlimit *>(data)); }, &limit);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "yxptz: preset add: ")) << r.err;
    EXPECT_TRUE(contains(r.err, g_strerror(EFBIG))) << r.err;
    EXPECT_EQ(read_file(state_), before);
    EXPECT_EQ(snapshot().find(".tmp"), std::string::npos) << snapshot();
    EXPECT_EQ(ok({"preset", "list", "--names"}), "kept\nalso kept\n");
}

// Output that cannot be written fails the command, whatever it shows.
TEST_F(Command, OutputThatCannotBeWrittenFails)
{
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"--help"}, {"--version"}, {"help", "move"}, {"move", "abs", "--help"}, {"status"}}) {
        SCOPED_TRACE(args[0]);
        const Outcome r = run_with(args, full);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "yxptz: cannot write the output\n");
    }
    close(full);
}

// On a manual clock, time moves by exactly what is asked, to the
// microsecond: 0.000249 s is not cut to 0.000248 on the way.
TEST_F(Command, AdvancesAManualClockToTheMicrosecond)
{
    const std::vector<std::string> manual{"ZELMAR_SIM_CLOCK=manual"};
    Outcome r = run({"sim", "advance", "0.000249"}, manual);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "camera time 0.000249 s (advanced 0.000249 s)\n");
    r = run({"sim", "time"}, manual);
    EXPECT_EQ(r.out, "0.000249\n") << r.err;
}

TEST_F(Command, ConcurrentProcessesLoseNoPreset)
{
    constexpr int COUNT = 20;
    std::vector<GPid> pids;
    std::vector<int> outputs;
    // One environment for all the children, so they compete for the same state file.
    Argv envp(environment({}));
    for (int i = 0; i < COUNT; ++i) {
        Argv argv = command_line({"preset", "add", "p" + std::to_string(i)});
        GPid pid = 0;
        int out = -1;
        GError *error = nullptr;
        // The spawned process has its own copy of the arguments, so argv may go at the end of each
        // turn.
        ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, argv.get(), envp.get(),
                                             G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid,
                                             nullptr, &out, nullptr, &error))
            << error->message;
        pids.push_back(pid);
        outputs.push_back(out);
    }
    // Waiting starts after the last child has been started; waiting inside the first loop would
    // run them one after another and test nothing concurrent.
    for (int i = 0; i < COUNT; ++i) {
        const std::string out = read_fd(outputs[i]);
        int wait_status = 0;
        waitpid(pids[i], &wait_status, 0);
        g_spawn_close_pid(pids[i]);
        EXPECT_EQ(exit_status(wait_status), 0) << "p" << i << ": " << out;
    }

    // The state file reads back, with every preset under a number of its own.
    const std::string list = ok({"preset", "list", "--json"});
    std::set<int> numbers;
    for (int i = 0; i < COUNT; ++i) {
        // The closing quote matters: without it p1 would also match p10 to p19.
        const std::string name = "\"name\":\"p" + std::to_string(i) + "\"";
        const auto at = list.find(name);
        ASSERT_NE(at, std::string::npos) << name << " missing from " << list;
        // Within an object the number comes before the name, so the nearest "number": to the left
        // belongs to this preset. That text is nine characters long, and atoi stops at the comma
        // after the digits.
        const auto number = list.rfind("\"number\":", at);
        numbers.insert(std::atoi(list.c_str() + number + 9));
    }
    // The set drops duplicates, so twenty entries mean twenty different numbers. With 1 as the
    // lowest and 20 as the highest, they are exactly 1 to 20 without a gap.
    EXPECT_EQ(numbers.size(), static_cast<size_t>(COUNT));
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), COUNT);
}

TEST_F(Command, ReportsACorruptStateFileAndKeepsIt)
{
    const std::string garbage = "this is not a camera\n\x01\x02\xff";
    write_file(state_, garbage);
    // One command that reads, one that writes and one that does both, each of which must refuse
    // the file.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"status"}, {"preset", "add", "x"}, {"demo"}}) {
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_TRUE(contains(r.err, state_)) << r.err;
        EXPECT_TRUE(contains(r.err, "corrupt")) << r.err;
        // Compared after every command, so none may repair, empty or replace the file, and the
        // next one meets the same bytes.
        EXPECT_EQ(read_file(state_), garbage);
    }
}

TEST_F(Command, DemoToursTheLibrary)
{
    ok({"preset", "add", "earlier"});
    std::string out = ok({"demo"});
    for (const char *part :
         {"yxptz demo on channel 1", "1. Start-up", "video channels: 2",
          "2. Capabilities of channel 1", "pan            -180 to 180 degrees",
          "3. Absolute move to pan 45  tilt -10  zoom 0.5", "reached pan 45  tilt -10  zoom 0.5",
          "4. A preset stored and reached again", "stored the position as preset 2 'yxptz demo'",
          "going to the preset 'yxptz demo'", "5. Home", "reached pan 0  tilt 0  zoom 0",
          "6. Continuous pan at speed 0.5, stopped after a second", "panned by",
          "7. Presets of channel 1", "earlier", "removed the preset 'yxptz demo' again",
          "8. Shut-down"})
        EXPECT_TRUE(contains(out, part)) << part << "\n" << out;
    EXPECT_FALSE(contains(ok({"preset", "list"}), "yxptz demo"));
    // In a pipe, every wait ends with the line of the camera at rest.
    gchar **text_lines = g_strsplit(out.c_str(), "\n", -1);
    int waits = 0;
    for (gchar **line = text_lines + 1; *line; ++line) {
        if (g_str_has_prefix(*line, "   reached ") || g_str_has_prefix(*line, "   at rest at ")) {
            ++waits;
            EXPECT_TRUE(g_str_has_suffix(line[-1], "  stopped")) << line[-1] << "\n" << out;
        }
    }
    g_strfreev(text_lines);
    EXPECT_EQ(waits, 5) << out;

    // One object per step.
    out = ok({"demo", "--json"});
    gchar **lines = g_strsplit(out.c_str(), "\n", -1);
    ASSERT_EQ(g_strv_length(lines), 9u) << out;
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(g_str_has_prefix(lines[i], "{\"step\":\"")) << lines[i];
    g_strfreev(lines);
}

} // namespace
