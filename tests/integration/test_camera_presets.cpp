// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The virtual camera's presets and home: storing, listing, moving to and
// removing them, their names and limits, and concurrent writers.
#include "camera_fixture.h"

namespace
{

using namespace camera_fixture;

TEST_F(Camera, PresetsRoundTrip)
{
    start("[camera]\ntime_scale=10\n[channel 1]\nhome_pan=10\nhome_tilt=-5\nhome_zoom=100\n");
    add_group("app");
    Err err;
    gint32 number = 0;
    ASSERT_TRUE(move(1, "app", {1, 45}, {1, -30}, {1, 4000}, 100, err.out()));
    ASSERT_TRUE(comes_to_rest());
    ASSERT_TRUE(zelmar_create_preset_name(1, "app", 0, "door", &number, err.out()))
        << err.message();
    EXPECT_EQ(number, 1);
    ASSERT_TRUE(move(1, "app", {1, -60}, {1, 10}, {1, 0}, 100, err.out()));
    ASSERT_TRUE(comes_to_rest());
    ASSERT_TRUE(zelmar_create_preset_name(1, "app", 0, "gate", &number, err.out()));
    EXPECT_EQ(number, 2);

    EXPECT_FALSE(zelmar_create_preset_name(1, "app", 0, "door", &number, err.out()));
    EXPECT_TRUE(err.is(ERROR_EXISTS));
    EXPECT_EQ(err.message(), "video channel 1 already has a preset named “door” (number 1)");
    for (const char *bad : {"", "line\nbreak", "\xff\xfe",
                            "a name of sixty-four bytes, one more than a preset name may have"}) {
        EXPECT_FALSE(zelmar_create_preset_name(1, "app", 0, bad, &number, err.out())) << bad;
        EXPECT_TRUE(err.is(ERROR_INVALID));
    }

    Presets list = presets(1, "app");
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].number, 1);
    EXPECT_STREQ(list.entries[0].name, "door");
    EXPECT_EQ(list.entries[0].pan, 45.0f);
    EXPECT_EQ(list.entries[0].tilt, -30.0f);
    EXPECT_EQ(list.entries[0].zoom, 4000);
    EXPECT_STREQ(list.entries[1].name, "gate");

    // Back to the door by number, to the gate by name, then home.
    ASSERT_TRUE(
        zelmar_goto_preset_number(0, 1, "app", 0, 1, fixed(100), nullptr, nullptr, err.out()));
    ASSERT_TRUE(comes_to_rest());
    EXPECT_EQ(status().pan, 45.0f);
    EXPECT_EQ(status().zoom, 4000);
    ASSERT_TRUE(
        zelmar_goto_preset_name(0, 1, "app", 0, "gate", fixed(0), nullptr, nullptr, err.out()));
    ASSERT_TRUE(comes_to_rest());
    EXPECT_EQ(status().pan, -60.0f);
    ASSERT_TRUE(zelmar_goto_home(0, 1, "app", 0, fixed(100), nullptr, nullptr, err.out()));
    ASSERT_TRUE(comes_to_rest());
    EXPECT_EQ(status().pan, 10.0f);
    EXPECT_EQ(status().tilt, -5.0f);
    EXPECT_EQ(status().zoom, 100);

    // Set stores the current position again; remove frees the number.
    ASSERT_TRUE(zelmar_set_preset_name(1, "app", 0, "gate", 0, err.out())) << err.message();
    EXPECT_EQ(presets(1, "app").entries[1].pan, 10.0f);
    EXPECT_FALSE(zelmar_set_preset_number(1, "app", 0, 2, 1, err.out()));
    EXPECT_TRUE(err.is(ERROR_INVALID));
    ASSERT_TRUE(zelmar_remove_preset_number(1, "app", 0, 1, err.out()));
    ASSERT_TRUE(zelmar_create_preset_name(1, "app", 0, "window", &number, err.out()));
    EXPECT_EQ(number, 1);
    ASSERT_TRUE(zelmar_remove_preset_name(1, "app", 0, "gate", err.out()));
    list = presets(1, "app");
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_STREQ(list.entries[0].name, "window");

    EXPECT_FALSE(zelmar_remove_preset_number(1, "app", 0, 2, err.out()));
    EXPECT_TRUE(err.is(ERROR_NOT_FOUND));
    EXPECT_EQ(err.message(), "video channel 1 has no preset number 2");
    EXPECT_FALSE(zelmar_goto_preset_name(0, 1, "app", 0, "gate", 0, nullptr, nullptr, err.out()));
    EXPECT_EQ(err.message(), "video channel 1 has no preset named “gate”");
    EXPECT_FALSE(zelmar_set_preset_number(1, "app", 0, 9, 0, err.out()));
    EXPECT_TRUE(err.is(ERROR_NOT_FOUND));

    // A missing name is refused by every call that takes one.
    const std::function<gboolean(GError **)> unnamed[] = {
        [](GError **e) { return zelmar_create_preset_name(1, "app", 0, nullptr, nullptr, e); },
        [](GError **e) { return zelmar_set_preset_name(1, "app", 0, nullptr, 0, e); },
        [](GError **e) { return zelmar_remove_preset_name(1, "app", 0, nullptr, e); },
        [](GError **e) {
            return zelmar_goto_preset_name(0, 1, "app", 0, nullptr, 0, nullptr, nullptr, e);
        },
    };
    for (const auto &call : unnamed) {
        EXPECT_FALSE(call(err.out()));
        EXPECT_TRUE(err.is(ERROR_INVALID)) << err.message();
    }
    EXPECT_EQ(presets(1, "app").entries.size(), 1u);
}

// Names with backslashes, escape letters and spaces at either end, and of
// whole words, come back unchanged, through the live copy and through the
// state file's text.
TEST_F(Camera, NamesWithBackslashesComeBackUnchanged)
{
    start();
    // Names of whole 64-bit words (8 to 32 bytes) fill the live block's words
    // to the last byte.
    const std::string names[] = {"dir\\new",
                                 "x\\s",
                                 "c:\\\\",
                                 "\\",
                                 " lead",
                                 "trail ",
                                 "a\\tb",
                                 "8 bytes!",
                                 "sixteen bytes ok",
                                 "twenty-four bytes long!!",
                                 "a group name of thirty-two bytes"};
    gint32 number = 0;
    const gint32 first = add_group(names[0].c_str());
    for (const std::string &name : names) {
        Err err;
        ASSERT_TRUE(
            zelmar_create_preset_name(1, names[0].c_str(), 0, name.c_str(), &number, err.out()))
            << err.message();
    }
    // The other groups come after the last preset change: only the live
    // copy has them, until a preset change writes them to the state file.
    std::vector<gint32> ids{first};
    for (size_t i = 1; i < std::size(names); i++)
        ids.push_back(add_group(names[i].c_str()));
    for (const bool from_text : {false, true}) {
        SCOPED_TRACE(from_text ? "from the state file" : "from the live copy");
        zelmar_cleanup();
        if (from_text) {
            ASSERT_TRUE(zelmar_init());
            ASSERT_TRUE(zelmar_create_preset_name(1, names[0].c_str(), 0, "x", &number, nullptr));
            ASSERT_TRUE(zelmar_remove_preset_name(1, names[0].c_str(), 0, "x", nullptr));
            zelmar_cleanup();
            g_unlink((state_path() + ".lock").c_str());
        }
        ASSERT_TRUE(zelmar_init());
        // In reverse order, so that a group lost would come back with another id.
        for (size_t i = std::size(names); i-- > 0;)
            EXPECT_EQ(add_group(names[i].c_str()), ids[i]) << "the same group: " << names[i];
        const Presets list = presets(1, names[0].c_str());
        ASSERT_EQ(list.entries.size(), std::size(names));
        for (size_t i = 0; i < std::size(names); i++)
            EXPECT_EQ(list.entries[i].name, names[i]);
    }
}

// A preset change is on disk when the call returns: the new state file is
// flushed before it replaces the old one, and the folder after, for the
// rename. A recorder preloaded into a process that adds and removes a
// preset tells the order of its calls.
TEST_F(Camera, PresetChangeIsFlushedBeforeItReplacesTheStateFile)
{
#ifdef UNDER_EMULATOR
    GTEST_SKIP() << "a preloaded library would reach the emulator, not the program";
#endif
    configure(FAST);
    const std::string log = path("calls.log");
    gchar **env = g_get_environ();
    env = g_environ_setenv(env, "LD_PRELOAD", FSYNC_RECORDER, TRUE);
    env = g_environ_setenv(env, "RECORDER_LOG", log.c_str(), TRUE);
    // A sanitizer's runtime would rather come first.
    const char *asan = g_environ_getenv(env, "ASAN_OPTIONS");
    const std::string options =
        std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
    env = g_environ_setenv(env, "ASAN_OPTIONS", options.c_str(), TRUE);
    gchar *argv[] = {const_cast<gchar *>(PRESET_WRITER), nullptr};
    gint status = -1;
    Err err;
    ASSERT_TRUE(g_spawn_sync(nullptr, argv, env, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                             nullptr, &status, err.out()))
        << err.message();
    g_strfreev(env);
    EXPECT_TRUE(exited(status)) << status;

    const std::string temp = path(".camera.state.tmp");
    const std::string change =
        "fsync " + temp + "\nrename " + temp + " " + state_path() + "\nfsync " + dir_ + "\n";
    EXPECT_EQ(read_file(log), change + change) << "one change to add, one to remove";
}

TEST_F(Camera, PresetsAreLimitedAndEmptyListsAreNull)
{
    start("[camera]\ntime_scale=10\n[channel 1]\nmax_presets=2\n");
    add_group("app");
    ZelmarPreset **array = reinterpret_cast<ZelmarPreset **>(0x1);
    guint16 count = 9;
    Err err;
    ASSERT_TRUE(zelmar_query_presets(1, "app", 0, 0, &array, &count, err.out()));
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(count, 0);
    gint32 number = 0;
    EXPECT_TRUE(zelmar_create_preset_name(1, "app", 0, "a", &number, err.out()));
    EXPECT_TRUE(zelmar_create_preset_name(1, "app", 0, "b", &number, err.out()));
    EXPECT_FALSE(zelmar_create_preset_name(1, "app", 0, "c", &number, err.out()));
    EXPECT_EQ(err.message(), "video channel 1 has no room for another preset (max_presets is 2)");
}

TEST_F(Camera, ConcurrentProcessesLoseNoPreset)
{
    start();
    add_group("app");
    constexpr int N = 20;
    std::vector<pid_t> children;
    for (int i = 0; i < N; i++) {
        const pid_t child = fork();
        if (child == 0) {
            zelmar_cleanup();
            gint32 number = 0;
            const std::string name = "p" + std::to_string(i);
            const bool ok = zelmar_init() &&
                            zelmar_create_preset_name(1, "app", 0, name.c_str(), &number, nullptr);
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int code = -1;
        ASSERT_EQ(waitpid(child, &code, 0), child);
        EXPECT_TRUE(WIFEXITED(code) && WEXITSTATUS(code) == 0);
    }
    const Presets list = presets(1, "app");
    ASSERT_EQ(list.entries.size(), static_cast<size_t>(N));
    std::set<std::string> names;
    for (int i = 0; i < N; i++) {
        EXPECT_EQ(list.entries[static_cast<size_t>(i)].number, i + 1);
        names.insert(list.entries[static_cast<size_t>(i)].name);
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(N));

    // A valid state file, private to its owner, and no temporary file left.
    zelmar_cleanup();
    EXPECT_TRUE(zelmar_init());
    struct stat st {
    };
    ASSERT_EQ(stat(state_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    GDir *dir = g_dir_open(dir_.c_str(), 0, nullptr);
    while (const char *name = g_dir_read_name(dir))
        EXPECT_NE(name[0], '.') << name;
    g_dir_close(dir);
}

} // namespace
