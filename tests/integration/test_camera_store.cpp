// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The virtual camera's state file and its lock file: corrupt files, the
// live block, a read-only folder and a failing write.
#include "camera_fixture.h"

namespace
{

using namespace camera_fixture;

TEST_F(Camera, CorruptStateIsReportedAndKept)
{
    ASSERT_NO_FATAL_FAILURE(start_with_preset());
    zelmar_cleanup();
    const std::string good = read_file(state_path());

    struct Case {
        const char *from, *to; // a change of the good file
        const char *why;
    };
    const Case cases[] = {
        {"format=1", "format=2", "format 2 is not known"},
        {"pan_origin=0", "pan_origin=nan", "key “pan_origin”: “nan” is not a number"},
        {"pan_origin=0", "pan_origin=12abc", "“12abc” is not a number"},
        {"pan_mode=idle", "pan_mode=spinning", "unknown mode “spinning”"},
        {"channels=1", "channels=2", "the state is of a camera with 2 channels"},
        {"queue=\n", "queue=5;\n", "the queue lists differ in length"},
        {"queue=\nqueue_joined=\nqueue_polled=", "queue=5;\nqueue_joined=1;\nqueue_polled=1;",
         "group 5 is unknown or queued twice"},
        {"queue=\nqueue_joined=\nqueue_polled=",
         "queue=0;\nqueue_joined=1;\nqueue_polled=9223372036854775807;",
         "an entry is not a number in range"},
        {"[preset 1 1]", "[preset 1 0]", "no such channel or preset number"},
        {"name=door", "name=", "not a valid name"},
        {"[camera]", "[camera", "“[camera”"},
        {"users=1", "users=-1", "“-1” is not a whole number from 1"},
        {"[preset 1 1]", "[preset 1 2]\nname=door\npan=0\ntilt=0\nzoom=0\n[preset 1 1]",
         "two presets of the same number or name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.to);
        std::string bad = good;
        const auto at = bad.find(c.from);
        ASSERT_NE(at, std::string::npos);
        bad.replace(at, std::strlen(c.from), c.to);
        write_file(state_path(), bad);

        zelmar_cleanup();
        const std::string printed = init_refused();
        EXPECT_NE(printed.find("the state file " + state_path() + " is corrupt"), std::string::npos)
            << printed;
        EXPECT_NE(printed.find(c.why), std::string::npos) << printed;

        Err err;
        EXPECT_FALSE(move(1, "app", {1, 10}, {}, {}, 0, err.out()));
        EXPECT_TRUE(err.is(ERROR_STATE));
        EXPECT_NE(err.message().find(state_path()), std::string::npos);
        EXPECT_EQ(read_file(state_path()), bad) << "never overwritten";
    }

    // Binary data and a folder in its place are refused as well.
    write_file(state_path(), std::string("[camera]\n\0\1", 11));
    zelmar_cleanup();
    EXPECT_NE(init_refused().find("binary data"), std::string::npos);
    g_unlink(state_path().c_str());
    ASSERT_EQ(g_mkdir(state_path().c_str(), 0700), 0);
    zelmar_cleanup();
    EXPECT_NE(init_refused().find("is not a regular file"), std::string::npos);
    g_rmdir(state_path().c_str());

    // A FIFO is refused at once rather than waited on, and no lock file is
    // made beside something that is not a state file.
    ASSERT_EQ(mkfifo(state_path().c_str(), 0600), 0);
    g_unlink((state_path() + ".lock").c_str());
    zelmar_cleanup();
    EXPECT_NE(init_refused().find("is not a regular file"), std::string::npos);
    EXPECT_FALSE(g_file_test((state_path() + ".lock").c_str(), G_FILE_TEST_EXISTS));
    g_unlink(state_path().c_str());
}

// A corrupt state file or configuration may hold anything; the messages
// that quote it carry no control character to the terminal (an OSC title,
// a screen clear, a C1 control sequence introducer, a byte of no UTF-8).
TEST_F(Camera, ControlBytesOfAFileAreShownEscaped)
{
    ASSERT_NO_FATAL_FAILURE(start_with_preset());
    zelmar_cleanup();
    const std::string good = read_file(state_path());
    const std::string hostile = "\x1b]0;owned\x07\x1b[2J\xc2\x9b"
                                "1m\x9b\x7f";
    const std::string escaped = "\\e]0;owned\\x07\\e[2J\\u009b1m\\x9b\\x7f";
    const auto plain = [](const std::string &text) {
        for (const unsigned char c : text) {
            if (c < 0x20 || c == 0x7f || c == 0x9b)
                return false;
        }
        return true;
    };
    std::string bad = good;
    bad.replace(bad.find("pan_mode=idle"), std::strlen("pan_mode=idle"), "pan_mode=" + hostile);
    const struct {
        const char *what;
        std::string state, config;
    } cases[] = {
        {"a state file", bad, FAST},
        {"a configuration", good, "[channel 1]\npan_min=" + hostile + "\n"},
        {"a configuration's key", good, "[channel 1]\n" + hostile + "=1\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(state_path(), c.state);
        zelmar_cleanup();
        configure(c.config);
        const std::string printed = init_refused();
        EXPECT_NE(printed.find(escaped), std::string::npos) << printed;
        EXPECT_TRUE(plain(printed.substr(0, printed.size() - 1))) << printed;
        Err err;
        EXPECT_FALSE(move(1, "app", {1, 10}, {}, {}, 0, err.out()));
        EXPECT_NE(err.message().find(escaped), std::string::npos) << err.message();
        EXPECT_TRUE(plain(err.message())) << err.message();
    }
}

// The hash of the lock file's header and block: FNV-1a over 64-bit words,
// then over the bytes of a last, partial word.
guint64 fnv1a(const std::string &bytes)
{
    guint64 h = G_GUINT64_CONSTANT(14695981039346656037);
    const guint64 prime = G_GUINT64_CONSTANT(1099511628211);
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        guint64 word = 0;
        std::memcpy(&word, bytes.data() + i, 8);
        h = (h ^ word) * prime;
    }
    for (; i < bytes.size(); i++)
        h = (h ^ static_cast<unsigned char>(bytes[i])) * prime;
    return h;
}

// A lock file whose block (as 64-bit words) has been edited, with the block
// right after the 80-byte header and both hashes made to match again.
std::string rehashed(const std::string &live,
                     const std::function<void(std::vector<guint64> &)> &edit)
{
    guint64 offset = 0, length = 0;
    std::memcpy(&offset, live.data() + 8, 8);
    std::memcpy(&length, live.data() + 16, 8);
    std::vector<guint64> words(length / 8);
    std::memcpy(words.data(), live.data() + offset, length);
    edit(words);
    const std::string block(reinterpret_cast<const char *>(words.data()), words.size() * 8);
    std::string out = live.substr(0, 80) + block;
    const guint64 header[] = {80, block.size(), fnv1a(block)};
    std::memcpy(out.data() + 8, header, sizeof header);
    const guint64 hash = fnv1a(out.substr(0, 72));
    std::memcpy(out.data() + 72, &hash, 8);
    return out;
}

guint64 bits(double v)
{
    guint64 out = 0;
    std::memcpy(&out, &v, 8);
    return out;
}

// Moves, queue requests and registrations go to the live copy in the lock
// file; presets replace the state file. A live copy that does not check out
// (a power cut, a torn write, values no state may hold) gives way to the
// state file.
TEST_F(Camera, MotionLivesInTheLockFileAndGivesWayToTheStateFile)
{
    start();
    add_group("app");
    Err err;
    const std::string lock = state_path() + ".lock";
    ASSERT_TRUE(move(1, "app", {1, 20}, {}, {}, 100, err.out())) << err.message();
    ASSERT_TRUE(comes_to_rest());
    EXPECT_FALSE(g_file_test(state_path().c_str(), G_FILE_TEST_EXISTS))
        << "neither a registration nor a move makes a state file";
    gint32 number = 0;
    ASSERT_TRUE(zelmar_create_preset_name(1, "app", 0, "door", &number, err.out()));
    const std::string with_preset = read_file(state_path());
    EXPECT_NE(with_preset.find("name=door"), std::string::npos);
    ASSERT_TRUE(move(1, "app", {1, 40}, {}, {}, 100, err.out()));
    ASSERT_TRUE(comes_to_rest());
    EXPECT_EQ(status().pan, 40.0f);
    EXPECT_EQ(read_file(state_path()), with_preset);

    // The header's second and third words: where the current block is.
    const std::string live = read_file(lock);
    ASSERT_GE(live.size(), 24u);
    EXPECT_EQ(live.substr(0, 8), "ZSLIVE3\n");
    guint64 offset = 0, length = 0;
    std::memcpy(&offset, live.data() + 8, 8);
    std::memcpy(&length, live.data() + 16, 8);
    ASSERT_LE(offset + length, live.size());
    struct Case {
        const char *what;
        std::string bytes;
    };
    std::string flipped = live;
    flipped[offset + length / 2] ^= 1;
    // The block's words: the clock (2), the next group id, the group count,
    // then group "app": id, priority, poll and control timeouts around the
    // flags, users, the name's length, the name (one word), the holder
    // count and the holder (2); the channel count (word 15), then for
    // channel 1 seven words for each of pan, tilt and zoom (mode, origin,
    // since, target, velocity, owner pid and start), the grant time and the
    // queue's length (word 38).
    const Case cases[] = {
        {"an empty lock file", ""},
        {"a torn header", live.substr(0, 40)},
        {"a torn block", live.substr(0, offset + length - 10)},
        {"a changed block", flipped},
        {"a block of the version before", "ZSLIVE2\n" + live.substr(8)},
        {"another channel count", rehashed(live, [](auto &w) { w[15] = 2; })},
        {"an unknown mode", rehashed(live, [](auto &w) { w[16] = 7; })},
        {"a position that is no number", rehashed(live, [](auto &w) { w[17] = bits(NAN); })},
        {"a move to a target without speed",
         rehashed(live, [](auto &w) { w[16] = 1, w[20] = bits(0); })},
        {"a group without users", rehashed(live, [](auto &w) { w[9] = 0; })},
        {"a group name that is not text", rehashed(live, [](auto &w) { w[11] = 0xFFFF; })},
        {"more holders than users", rehashed(live, [](auto &w) { w[12] = 2; })},
        {"a queued group that does not exist",
         rehashed(live,
                  [](auto &w) {
                      w[38] = 1, w.insert(w.end(), {99, 1, 1});
                  })},
        {"a word too many", rehashed(live, [](auto &w) { w.push_back(0); })},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(lock, c.bytes);
        zelmar_cleanup();
        ASSERT_TRUE(zelmar_init());
        EXPECT_EQ(status().pan, 20.0f) << "where the camera stood at the last preset change";
        EXPECT_EQ(presets(1, "app").entries.size(), 1u);
        EXPECT_EQ(read_file(state_path()), with_preset);
    }

    // A block remade as above is taken when it holds a valid state.
    write_file(lock, rehashed(live, [](auto &w) { w[16] = 0, w[17] = bits(30); }));
    zelmar_cleanup();
    ASSERT_TRUE(zelmar_init());
    EXPECT_EQ(status().pan, 30.0f);

    // A state file replaced or removed by anyone wins over the live copy
    // that followed the one before.
    write_file(lock, live);
    zelmar_cleanup();
    ASSERT_TRUE(zelmar_init());
    EXPECT_EQ(status().pan, 40.0f);
    write_file(state_path(), with_preset);
    EXPECT_EQ(status().pan, 20.0f);
    write_file(lock, live);
    g_unlink(state_path().c_str());
    EXPECT_EQ(status().pan, 0.0f);
    ZelmarPreset **array = nullptr;
    guint16 count = 0;
    EXPECT_FALSE(zelmar_query_presets(1, "app", 0, 0, &array, &count, err.out()));
    EXPECT_TRUE(err.is(ERROR_NOT_FOUND)) << "a fresh camera: no groups";
}

// A block of a version this camera does not know is another camera's: every
// call fails, naming both versions, and the lock file is left as it is.
TEST_F(Camera, LiveBlockOfAnUnknownVersionIsRefused)
{
    start();
    add_group("app");
    zelmar_cleanup();
    const std::string lock = state_path() + ".lock";
    const std::string later = "ZSLIVE7\n" + read_file(lock).substr(8);
    write_file(lock, later);
    const std::string printed = init_refused();
    EXPECT_NE(printed.find("the lock file " + lock +
                           " holds the camera's live state in version 7, "
                           "and this virtual camera knows version 3"),
              std::string::npos)
        << printed;
    Err err;
    gint32 id = 0;
    EXPECT_FALSE(zelmar_add_user_group("other", 0, 60, 0, 180, &id, err.out()));
    EXPECT_TRUE(err.is(ERROR_STATE));
    EXPECT_FALSE(move(1, "app", {1, 10}, {}, {}, 0, err.out()));
    EXPECT_EQ(read_file(lock), later);
}

// A change the folder refuses names the folder and the reason.
void expect_refused_write(const Err &err, const std::string &dir)
{
    EXPECT_TRUE(err.is(ERROR_STATE)) << err.message();
    const std::string m = err.message();
    EXPECT_NE(m.find("folder " + dir + ": "), std::string::npos) << m;
    EXPECT_TRUE(g_str_has_suffix(m.c_str(), g_strerror(EROFS)) ||
                g_str_has_suffix(m.c_str(), g_strerror(EACCES)))
        << m;
}

// In a read-only folder, queries answer and every change fails naming the
// folder. A registration there is the process's own, so that an
// application's start-up and its queries on behalf of its group still work.
TEST_F(Camera, ReadOnlyFolderKeepsReadsAndRefusesChanges)
{
    ASSERT_NO_FATAL_FAILURE(start_with_preset());
    const std::string good = read_file(state_path());
    const std::string lock = state_path() + ".lock";

    for (const bool with_lock : {true, false}) {
        SCOPED_TRACE(with_lock ? "with its lock file" : "without a lock file");
        if (!with_lock)
            g_unlink(lock.c_str());
        const int code = in_child([&] {
            if (!make_read_only(dir_))
                _exit(SKIPPED);
            zelmar_cleanup();
            EXPECT_TRUE(zelmar_init());
            gint32 id = -1, number = 0;
            Err err;
            ASSERT_TRUE(zelmar_add_user_group("other", 0, 60, 0, 180, &id, err.out()))
                << err.message();
            EXPECT_EQ(presets(1, "other").entries.size(), 1u);
            EXPECT_EQ(presets(1, "app").entries.size(), 1u);
            EXPECT_EQ(status().pan, 0.0f);
            QueueState q;
            EXPECT_TRUE(queue(1, "other", 2, q, err.out())) << err.message();
            EXPECT_EQ(q.pos, 0);
            for (const char *group : {"app", "other"}) {
                EXPECT_FALSE(move(1, group, {1, 10}, {}, {}, 0, err.out()));
                expect_refused_write(err, dir_);
            }
            EXPECT_FALSE(zelmar_create_preset_name(1, "other", 0, "gate", &number, err.out()));
            expect_refused_write(err, dir_);
            EXPECT_FALSE(queue(1, "other", 0, q, err.out()));
            expect_refused_write(err, dir_);
            EXPECT_TRUE(zelmar_remove_user_group(id, err.out())) << err.message();
            EXPECT_FALSE(queue(1, "other", 2, q, err.out()));
            EXPECT_TRUE(err.is(ERROR_NOT_FOUND)) << err.message();
        });
        if (exited(code, SKIPPED))
            GTEST_SKIP() << "cannot make a read-only folder here";
        EXPECT_TRUE(exited(code));
        EXPECT_EQ(read_file(state_path()), good);
        EXPECT_EQ(g_file_test(lock.c_str(), G_FILE_TEST_EXISTS), with_lock);
        EXPECT_TRUE(hidden_files(dir_).empty());
    }

    // Without a state file it is a fresh camera.
    g_unlink(state_path().c_str());
    const int code = in_child([&] {
        if (!make_read_only(dir_))
            _exit(SKIPPED);
        zelmar_cleanup();
        EXPECT_TRUE(zelmar_init());
        EXPECT_FALSE(moving());
        Err err;
        gint32 id = -1;
        EXPECT_TRUE(zelmar_add_user_group("app", 0, 60, 0, 180, &id, err.out())) << err.message();
        EXPECT_TRUE(presets(1, "app").entries.empty());
        EXPECT_FALSE(move(1, "app", {1, 10}, {}, {}, 0, err.out()));
        expect_refused_write(err, dir_);
    });
    EXPECT_TRUE(exited(code));
    EXPECT_FALSE(g_file_test(state_path().c_str(), G_FILE_TEST_EXISTS));
}

// A full disk, simulated with the file size limit and SIGXFSZ ignored, so
// that write() fails (EFBIG) where a full disk fails it with ENOSPC.
TEST_F(Camera, FullDiskLeavesTheStateFileAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(start_with_preset());
    const std::string good = read_file(state_path());

    const int code = in_child([&] {
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {64, 64};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        Err err;
        gint32 number = 0;
        EXPECT_FALSE(zelmar_create_preset_name(1, "app", 0, "gate", &number, err.out()));
        EXPECT_TRUE(err.is(ERROR_STATE));
        EXPECT_EQ(err.message(), "cannot write the state file " + state_path() + " in the folder " +
                                     dir_ + ": " + g_strerror(EFBIG));
        EXPECT_FALSE(move(1, "app", {1, 10}, {}, {}, 0, err.out()));
        EXPECT_TRUE(err.is(ERROR_STATE));
        EXPECT_EQ(presets(1, "app").entries.size(), 1u);
    });
    EXPECT_TRUE(exited(code));
    EXPECT_EQ(read_file(state_path()), good);
    EXPECT_TRUE(hidden_files(dir_).empty());
}

TEST_F(Camera, LaterWriterRemovesWhatAKilledWriterLeft)
{
    start();
    add_group("app");

    // An application that ignores SIGXFSZ, as it must to get an error from a
    // write past the file size limit rather than be killed: the write fails
    // and takes its temporary file with it.
    const int code = in_child([&] {
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit small = {64, 64};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        gint32 number = 0;
        Err err;
        EXPECT_FALSE(zelmar_create_preset_name(1, "app", 0, "gate", &number, err.out()));
        EXPECT_NE(err.message().find(g_strerror(EFBIG)), std::string::npos) << err.message();
    });
    EXPECT_TRUE(exited(code)) << code;
    EXPECT_TRUE(hidden_files(dir_).empty());
    EXPECT_FALSE(g_file_test(state_path().c_str(), G_FILE_TEST_EXISTS));

    // What a writer killed before its rename leaves is replaced.
    write_file(path(".camera.state.tmp"), "[camera]\nhalf a st");
    gint32 number = 0;
    Err err;
    EXPECT_TRUE(zelmar_create_preset_name(1, "app", 0, "gate", &number, err.out()))
        << err.message();
    EXPECT_TRUE(hidden_files(dir_).empty());
    EXPECT_EQ(presets(1, "app").entries.size(), 1u);
}

} // namespace
