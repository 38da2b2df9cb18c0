// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// The virtual camera where others can reach its files: links and foreign
// files in place of its own, configurations that are not files, a lock that
// another process holds, signals during a wait and a read-only folder;
// through the service calls and through the yxptz command.
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "camera_calls.h"
#include "hostile_command.h"
#include "run_command.h"
#include "sandbox.h"
#include "zelmar-sim.h"
#include "zelmar.h"

namespace
{

using calls::Err;
using command::Outcome;
using sandbox::eventually;
using sandbox::exited;
using sandbox::in_child;
using sandbox::make_read_only;
using sandbox::read_file;
using sandbox::SKIPPED;
using sandbox::write_file;

using namespace calls::codes;

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Asks for a move of channel 1 with pan alone; the two empty braces leave tilt and zoom without a
// request. The default kind 1 serves the lock tests, and the interrupt test passes 3 for a
// continuous move.
gboolean move_pan(const char *group, double pan, GError **error, gint32 kind = 1)
{
    return calls::move(1, group, {kind, pan}, {}, {}, 0, error);
}

// Only success or failure matters here. The pointer starts null so that g_free has nothing to do
// when the call fails before it sets one.
gboolean status_of(GError **error)
{
    ZelmarPtzStatus *s = nullptr;
    const gboolean ok = zelmar_get_ptz_status(1, &s, error);
    g_free(s);
    return ok;
}

// Used as a probe for a registered group as much as for its presets. The count starts at 0, so
// after a failed call the loop frees nothing; each preset is freed before the array that points to
// it.
gboolean list_presets(const char *group, GError **error)
{
    ZelmarPreset **array = nullptr;
    guint16 count = 0;
    const gboolean ok = zelmar_query_presets(1, group, 0, 0, &array, &count, error);
    for (guint16 i = 0; i < count; i++)
        g_free(array[i]);
    g_free(array);
    return ok;
}

// The steady clock does not jump when the system time is set, so the limits the tests put on waits
// hold.
double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A child process that holds the exclusive lock of a lock file until
// released (or destroyed).
class Holder
{
  public:
    // Returns once the child has answered whether it got the lock, so a test that sees held() true
    // knows the lock is taken. The child then sleeps in a read on the release pipe and keeps the
    // lock until that pipe is closed.
    explicit Holder(const std::string &lock)
    {
        int ready[2];
        // After a failed pipe pid_ stays -1 and held_ false, so release() does nothing and the
        // test stops at its check of held().
        if (pipe(ready) != 0 || pipe(release_) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            // The child must drop its own copy of the write end. With it open, its read below
            // would never see the end of the pipe, and release() would wait for the child for
            // ever.
            close(release_[1]);
            const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            const bool held = fd >= 0 && flock(fd, LOCK_EX) == 0;
            if (write(ready[1], held ? "y" : "n", 1) == 1) {
                char c = 0;
                (void)!read(release_[0], &c, 1);
            }
            // The exit closes the lock file's descriptor, and the lock goes with it. _exit also
            // keeps the child from running exit handlers and flushing buffers that it copied from
            // the test program.
            _exit(0);
        }
        close(release_[0]);
        // With the parent's write end closed, a child that dies without an answer, or a fork that
        // failed, makes the read below return 0 instead of blocking, and held_ becomes false.
        close(ready[1]);
        char answer = 0;
        held_ = read(ready[0], &answer, 1) == 1 && answer == 'y';
        close(ready[0]);
    }
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;
    ~Holder() { release(); }

    bool held() const { return held_; }
    pid_t pid() const { return pid_; }

    // Closing the write end is the signal: the child's read returns 0 and it exits. After waitpid
    // the child is gone and the lock is free, so a caller may take it at once. Setting pid_ to -1
    // makes a second call harmless, as when the destructor follows an explicit release.
    void release()
    {
        if (pid_ <= 0)
            return;
        close(release_[1]);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    // The child sleeps on end 0 and the parent closes end 1; no byte is ever sent through it.
    int release_[2] = {-1, -1};
    bool held_ = false;
};

// The yxptz command on the sandbox's camera.
std::vector<std::string> command_line(const std::vector<std::string> &args)
{
    std::vector<std::string> argv{YXPTZ_COMMAND};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// Folds both ways of ending into one number, as a shell does: an exit with 130 gives 130, while a
// death by SIGTERM, signal 15, gives 128 + 15 = 143 and so fails a check for 130.
int exit_code(int wait_status)
{
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// Runs the command to its end. YX_PACKAGE_CONF is taken out of a copy of the environment, so this
// process keeps its own, while variables that a test set with g_setenv still reach the command.
Outcome run(const std::vector<std::string> &args)
{
    command::Argv argv(command_line(args));
    gchar **env = g_environ_unsetenv(g_get_environ(), "YX_PACKAGE_CONF");
    const Outcome result = command::run_sync(argv.get(), env);
    g_strfreev(env);
    return result;
}

// Like run, but returns while the command is still going. G_SPAWN_DO_NOT_REAP_CHILD leaves the
// process as a child of the test, which must collect it with waitpid to learn its exit status.
GPid start_command(const std::vector<std::string> &args)
{
    command::Argv argv(command_line(args));
    gchar **env = g_environ_unsetenv(g_get_environ(), "YX_PACKAGE_CONF");
    GPid pid = 0;
    GError *error = nullptr;
    if (!g_spawn_async(
            nullptr, argv.get(), env,
            static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL),
            nullptr, nullptr, &pid, &error)) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
    }
    g_strfreev(env);
    return pid;
}

// Whether process `pid` has the file at `path` open.
bool has_open(pid_t pid, const std::string &path)
{
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    GDir *d = g_dir_open(dir.c_str(), 0, nullptr);
    bool found = false;
    // A folder that could not be opened, as when the process has ended, and a match already found
    // both end the loop through a null name.
    while (const char *name = d != nullptr && !found ? g_dir_read_name(d) : nullptr) {
        gchar *target = g_file_read_link((dir + "/" + name).c_str(), nullptr);
        // The link can vanish between the listing and this read if the process closes the
        // descriptor, hence the null check. The comparison is exact, so the path must be spelled
        // as the kernel reports it.
        found = target != nullptr && path == target;
        g_free(target);
    }
    if (d != nullptr)
        g_dir_close(d);
    return found;
}

class Hostile : public sandbox::Sandbox
{
  protected:
    // The camera is shut down while the sandbox still stands. Many tests have called
    // zelmar_cleanup themselves by then, so it runs here a second time.
    void TearDown() override
    {
        zelmar_cleanup();
        Sandbox::TearDown();
    }

    std::string lock_path() const { return state_path() + ".lock"; }

    // A camera with a group "app" and a preset, so that both files exist.
    void start()
    {
        configure("[camera]\ntime_scale=10\n");
        ASSERT_TRUE(zelmar_init());
        gint32 id = -1, number = 0;
        ASSERT_TRUE(zelmar_add_user_group("app", 0, 60, 0, 180, &id, nullptr));
        ASSERT_TRUE(zelmar_create_preset_name(1, "app", 0, "door", &number, nullptr));
    }

    // zelmar_init fails with `message`, and so do a read and a change.
    void expect_refused(const std::string &message, gint code = ERROR_STATE)
    {
        // The camera must be down first, so that zelmar_init looks at the files as the test has
        // just arranged them.
        zelmar_cleanup();
        // zelmar_init has no error parameter, so its reason is looked for on standard error. The
        // calls after it do carry a GError: the read is checked for its code and the change for
        // the same message.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(zelmar_init());
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(contains(printed, message)) << printed;
        Err err;
        EXPECT_FALSE(status_of(err.out()));
        EXPECT_TRUE(err.is(code)) << err.message();
        gint32 id = -1;
        EXPECT_FALSE(zelmar_add_user_group("other", 0, 60, 0, 180, &id, err.out()));
        EXPECT_TRUE(contains(err.message(), message)) << err.message();
    }
};

// --- links and foreign files ---------------------------------------------------

TEST_F(Hostile, LockFileThatIsNotAPlainFileOfTheUserIsRefused)
{
    // A normal run first leaves a valid state file, whose text is kept to compare after each
    // refusal. The lock file is then the only thing wrong in each case.
    start();
    zelmar_cleanup();
    const std::string state = read_file(state_path());
    const std::string other = path("other.txt");
    write_file(other, "precious");
    const std::string link = "the lock file " + lock_path() + " is a symbolic link";
    // The text stops before the user's name or number, which depends on who runs the tests;
    // contains() accepts whatever follows.
    const std::string foreign = "the lock file " + lock_path() + " is not a regular file of user";
    struct Case {
        const char *what;
        std::function<bool()> make;
        std::string message;
    };
    const Case cases[] = {
        {"a link to another file", [&] { return symlink(other.c_str(), lock_path().c_str()) == 0; },
         link},
        {"a dangling link",
         [&] { return symlink(path("nowhere").c_str(), lock_path().c_str()) == 0; }, link},
        {"a link to the state file",
         [&] { return symlink(state_path().c_str(), lock_path().c_str()) == 0; }, link},
        {"a FIFO", [&] { return mkfifo(lock_path().c_str(), 0600) == 0; }, foreign},
        {"a folder", [&] { return g_mkdir(lock_path().c_str(), 0700) == 0; }, foreign},
        {"a file of another user",
         [&] {
             // Only root can give a file away. For other users the condition is false before chown
             // is called, the case is skipped, and the empty file is removed after the loop.
             write_file(lock_path(), "");
             return geteuid() == 0 && chown(lock_path().c_str(), 65534, 65534) == 0;
         },
         foreign},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // What the case before left may be a link, a FIFO, a file or a folder. One of the two
        // calls removes it and the other fails without effect; unlink takes a link itself, not its
        // target.
        g_unlink(lock_path().c_str());
        g_rmdir(lock_path().c_str());
        if (!c.make())
            continue; // a file of another user needs root
        expect_refused(c.message);
        // These three checks show that nothing was reached through the link: the two targets keep
        // their text, and the dangling link's target was not created, as an open with O_CREAT
        // would have done.
        EXPECT_EQ(read_file(other), "precious");
        EXPECT_EQ(read_file(state_path()), state);
        EXPECT_FALSE(g_file_test(path("nowhere").c_str(), G_FILE_TEST_EXISTS));
    }
    g_unlink(lock_path().c_str());
    g_rmdir(lock_path().c_str());
}

// Runs `body` in a child process as the user `uid` (a test run as root
// gives the sandbox's folder to that user first); false when it cannot.
bool as_user(uid_t uid, const std::string &dir, const std::function<void()> &body, int &status)
{
    if (geteuid() != 0 || chown(dir.c_str(), uid, uid) != 0)
        return false;
    status = in_child([&] {
        if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)
            _exit(SKIPPED);
        zelmar_cleanup();
        body();
    });
    return !exited(status, SKIPPED);
}

// Another user's lock file that this user cannot even open is refused like
// one it can read: every call fails naming it, rather than reading the state
// without the lock (and the live block) or blaming the folder.
TEST_F(Hostile, UnreadableLockFileOfAnotherUserIsRefused)
{
    configure("[camera]\nclock=manual\n");
    const uid_t user = 65534;
    int status = -1;
    const bool ran = as_user(
        user, dir_,
        [] {
            ASSERT_TRUE(zelmar_init());
            gint32 id = -1;
            ASSERT_TRUE(zelmar_add_user_group("app", 0, 60, 0, 180, &id, nullptr));
            ASSERT_TRUE(move_pan("app", 90, nullptr));
            ASSERT_TRUE(zelmar_sim_advance(10, nullptr));
            EXPECT_EQ(calls::status().pan, 90.0f);
        },
        status);
    if (!ran)
        GTEST_SKIP() << "needs root to act as another user";
    ASSERT_TRUE(exited(status));
    ASSERT_EQ(chown(lock_path().c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(lock_path().c_str(), 0600), 0);
    const std::string live = read_file(lock_path());

    const std::string message = "the lock file " + lock_path() + " is not a regular file of user " +
                                std::to_string(user) + " (it is a file of user 0)";
    ASSERT_TRUE(as_user(
        user, dir_,
        [&] {
            testing::internal::CaptureStderr();
            EXPECT_FALSE(zelmar_init());
            EXPECT_TRUE(contains(testing::internal::GetCapturedStderr(), message));
            Err err;
            EXPECT_FALSE(status_of(err.out()));
            EXPECT_TRUE(err.is(ERROR_STATE)) << err.message();
            EXPECT_TRUE(contains(err.message(), message)) << err.message();
            EXPECT_FALSE(move_pan("app", 10, err.out()));
            EXPECT_TRUE(contains(err.message(), message)) << err.message();
        },
        status));
    EXPECT_TRUE(exited(status));
    EXPECT_EQ(read_file(lock_path()), live);
}

// In a folder without write permission, what goes into an existing lock
// file of the user (registrations, moves, queue requests) still works, and a
// preset change, which must put a new state file in the folder, fails naming
// it. Without a lock file, a move fails too.
TEST_F(Hostile, FolderWithoutWritePermissionTakesLiveChangesOnly)
{
    configure("[camera]\nclock=manual\n");
    const uid_t user = 65534;
    int status = -1;
    const bool ran = as_user(
        user, dir_,
        [] {
            ASSERT_TRUE(zelmar_init());
            gint32 id = -1, number = 0;
            ASSERT_TRUE(zelmar_add_user_group("app", 0, 60, 0, 180, &id, nullptr));
            ASSERT_TRUE(zelmar_create_preset_name(1, "app", 0, "door", &number, nullptr));
        },
        status);
    if (!ran)
        GTEST_SKIP() << "needs root to act as another user";
    ASSERT_TRUE(exited(status));
    ASSERT_EQ(chmod(dir_.c_str(), 0500), 0);
    const std::string state = read_file(state_path());
    const auto refused = [&](const Err &err) {
        EXPECT_TRUE(err.is(ERROR_STATE)) << err.message();
        EXPECT_TRUE(contains(err.message(), "folder " + dir_ + ": " + g_strerror(EACCES)))
            << err.message();
    };
    ASSERT_TRUE(as_user(
        user, dir_,
        [&] {
            ASSERT_TRUE(zelmar_init());
            Err err;
            gint32 id = -1, number = 0;
            ASSERT_TRUE(zelmar_add_user_group("other", 0, 60, 0, 180, &id, err.out()))
                << err.message();
            ASSERT_TRUE(move_pan("other", 90, err.out())) << err.message();
            ASSERT_TRUE(zelmar_sim_advance(10, err.out())) << err.message();
            EXPECT_EQ(calls::status().pan, 90.0f);
            gint32 pos = 0, time = 0, poll = 0;
            EXPECT_TRUE(zelmar_queue(1, "other", 0, 0, &pos, &time, &poll, err.out()))
                << err.message();
            EXPECT_EQ(pos, 1);
            EXPECT_FALSE(zelmar_create_preset_name(1, "other", 0, "gate", &number, err.out()));
            refused(err);
            EXPECT_FALSE(zelmar_remove_preset_name(1, "other", 0, "door", err.out()));
            refused(err);
        },
        status));
    EXPECT_TRUE(exited(status));
    EXPECT_EQ(read_file(state_path()), state);

    ASSERT_EQ(g_unlink(lock_path().c_str()), 0);
    ASSERT_TRUE(as_user(
        user, dir_,
        [&] {
            ASSERT_TRUE(zelmar_init());
            Err err;
            gint32 id = -1;
            ASSERT_TRUE(zelmar_add_user_group("app", 0, 60, 0, 180, &id, err.out()))
                << err.message();
            EXPECT_TRUE(list_presets("app", err.out())) << err.message();
            EXPECT_FALSE(move_pan("app", 10, err.out()));
            refused(err);
        },
        status));
    EXPECT_TRUE(exited(status));
    EXPECT_FALSE(g_file_test(lock_path().c_str(), G_FILE_TEST_EXISTS));
}

// A state file is never read or written through a link: the first change
// would otherwise put a plain file in the link's place and leave its target
// behind. The message says what to do.
TEST_F(Hostile, LinkedStateFileIsRefused)
{
    start();
    zelmar_cleanup();
    const std::string real = path("real.state");
    const std::string text = read_file(state_path());
    ASSERT_EQ(rename(state_path().c_str(), real.c_str()), 0);
    // With the old lock file gone, its absence after each refusal shows that the state file is
    // examined before a lock file is made.
    g_unlink(lock_path().c_str());
    // The first link leads to a valid state and the second to nothing; both must be refused with
    // the target named in the message.
    for (const std::string &target : {real, path("missing.state")}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(symlink(target.c_str(), state_path().c_str()), 0);
        expect_refused("the state file " + state_path() + " is a symbolic link (to " + target +
                       "); the camera neither reads nor writes through one: name the file "
                       "itself");
        struct stat st {
        };
        // lstat describes the link itself where stat would follow it, so this proves that no plain
        // file has replaced the link.
        EXPECT_EQ(lstat(state_path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_FALSE(g_file_test(lock_path().c_str(), G_FILE_TEST_EXISTS));
        EXPECT_FALSE(g_file_test(path("missing.state").c_str(), G_FILE_TEST_EXISTS));
        g_unlink(state_path().c_str());
    }
    EXPECT_EQ(read_file(real), text);
}

// A configuration is read like the state file: only a regular file of at
// most 1 MiB, refused before anything is read, and a FIFO is not waited on.
// A link to a configuration is followed: the camera never writes there.
TEST_F(Hostile, ConfigurationThatIsNotAFileIsRefusedAtOnce)
{
    const std::string conf = path("camera.conf");
    struct Case {
        const char *what;
        std::function<bool()> make;
        std::string file;
    };
    // Each entry would trap a plain read in its own way: opening a FIFO for reading blocks until a
    // writer comes, a folder cannot be read as a file, and /dev/zero never ends.
    const Case cases[] = {
        {"a FIFO", [&] { return mkfifo(conf.c_str(), 0600) == 0; }, conf},
        {"a folder", [&] { return g_mkdir(conf.c_str(), 0700) == 0; }, conf},
        {"an endless device", [] { return true; }, "/dev/zero"},
        {"a file over 1 MiB",
         [&] {
             // The nine bytes of the header line and 1 << 20 = 1048576 signs make 1048585 bytes,
             // nine over 1 MiB.
             write_file(conf, "[camera]\n" + std::string(1 << 20, '#'));
             return true;
         },
         conf},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make());
        g_setenv("ZELMAR_SIM_CONFIG", c.file.c_str(), TRUE);
        zelmar_cleanup();
        testing::internal::CaptureStderr();
        const auto begun = std::chrono::steady_clock::now();
        EXPECT_FALSE(zelmar_init());
        // A camera that waited for a FIFO's writer or read the device to its end would not return
        // at all; the second leaves room for a slow machine.
        EXPECT_LT(seconds_since(begun), 1.0);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(contains(printed, "the camera configuration " + c.file +
                                          " is not a regular file of at most 1 MiB"))
            << printed;
        g_unlink(conf.c_str());
        g_rmdir(conf.c_str());
    }

    // Two channels instead of the built-in camera's one show that the settings behind the link
    // were really read.
    write_file(path("two.conf"), "[camera]\nchannels=2\n");
    ASSERT_EQ(symlink(path("two.conf").c_str(), conf.c_str()), 0);
    g_setenv("ZELMAR_SIM_CONFIG", conf.c_str(), TRUE);
    zelmar_cleanup();
    ASSERT_TRUE(zelmar_init());
    EXPECT_EQ(zelmar_get_num_video_channels(), 2);
}

// --- a lock that another process holds -------------------------------------

TEST_F(Hostile, LockWaitIsBoundedAndNamesTheHolder)
{
    g_setenv("ZELMAR_SIM_LOCK_TIMEOUT", "0.2", TRUE);
    start();
    Holder holder(lock_path());
    ASSERT_TRUE(holder.held());
    // The text ends at the opening bracket because what is said there about the process is not
    // fixed by this test.
    const std::string named = "the state file " + state_path() +
                              " stayed locked for 0.2 s: its lock file " + lock_path() +
                              " is held by process " + std::to_string(holder.pid()) + " (";
    Err err;
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change ? "a change" : "a read");
        const auto begun = std::chrono::steady_clock::now();
        EXPECT_FALSE(change ? move_pan("app", 10, err.out()) : status_of(err.out()));
        const double waited = seconds_since(begun);
        EXPECT_TRUE(err.is(ERROR_BUSY)) << err.message();
        EXPECT_TRUE(contains(err.message(), named)) << err.message();
        EXPECT_TRUE(contains(err.message(), "set ZELMAR_SIM_LOCK_TIMEOUT")) << err.message();
        // The lower bound shows that the call used its whole 0.2 s and did not give up at the
        // first try; the upper one allows for a busy machine.
        EXPECT_GE(waited, 0.2);
        EXPECT_LT(waited, 2.0);
    }
    holder.release();
    // The same move now works without a new zelmar_init, so a wait that ran out leaves the camera
    // usable.
    EXPECT_TRUE(move_pan("app", 10, err.out())) << err.message();

    // The configuration's lock_timeout, where the environment sets none; 0
    // tries once.
    g_unsetenv("ZELMAR_SIM_LOCK_TIMEOUT");
    configure("[camera]\nlock_timeout=0\n");
    // The changed setting takes effect at a fresh start-up, and that start-up needs the lock free,
    // so the second holder comes after it.
    zelmar_cleanup();
    ASSERT_TRUE(zelmar_init());
    Holder again(lock_path());
    ASSERT_TRUE(again.held());
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_FALSE(status_of(err.out()));
    EXPECT_LT(seconds_since(begun), 0.5);
    EXPECT_TRUE(contains(err.message(), "stayed locked for 0 s")) << err.message();
}

volatile sig_atomic_t usr1_count = 0;

// Without a handler SIGUSR1 would end the test program. The handler touches nothing but a volatile
// sig_atomic_t, the kind of object a signal handler may write.
void on_usr1(int)
{
    usr1_count = usr1_count + 1;
}

// An application's own signals do not end a wait for the lock: the call
// goes on once the lock is free.
TEST_F(Hostile, SignalsDuringALockWaitAreWaitedThrough)
{
    start();
    struct sigaction action = {}, before = {};
    action.sa_handler = on_usr1; // without SA_RESTART: every sleep sees EINTR
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &before), 0);
    Holder holder(lock_path());
    ASSERT_TRUE(holder.held());
    usr1_count = 0;
    // Taken here and not in the lambda, where pthread_self would name the signalling thread.
    // pthread_kill aims at this one thread, so it is the lock wait that gets interrupted.
    const pthread_t waiter = pthread_self();
    std::thread signaller([&] {
        // Twenty signals 5 ms apart cover about 100 ms, during which the move below is waiting;
        // only then is the lock given up.
        for (int i = 0; i < 20; i++) {
            pthread_kill(waiter, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        holder.release();
    });
    Err err;
    EXPECT_TRUE(move_pan("app", 10, err.out())) << err.message();
    // The thread must have finished before the old handler returns, or a late SIGUSR1 could meet
    // the default action and end the program.
    signaller.join();
    sigaction(SIGUSR1, &before, nullptr);
    EXPECT_GT(usr1_count, 0);
}

// SIGINT or SIGTERM ends a yxptz that waits for the lock within half a
// second, with exit status 130; what it had registered is dropped at the
// next call, as after any process that ended without cleaning up.
TEST_F(Hostile, InterruptEndsACommandThatWaitsForTheLock)
{
    start();
    // `wait` registers, then reads the camera while a continuous move runs.
    ASSERT_TRUE(move_pan("app", 1, nullptr, 3));
    for (const int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        for (const bool registered : {false, true}) {
            SCOPED_TRACE(registered ? "after its start-up" : "in its start-up");
            // O_CLOEXEC closes this descriptor in the started command, which must neither share
            // the lock through it nor appear to has_open to have opened the file itself.
            int held = open(lock_path().c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(held, 0);
            if (!registered) {
                ASSERT_EQ(flock(held, LOCK_EX), 0);
            }
            const GPid pid = start_command({"wait", "--timeout", "60"});
            if (registered) {
                // Listing presets as group yxptz succeeds once the command has registered that
                // group. The flock that follows waits for any call the command has in progress,
                // and the command's next call then finds the lock taken.
                ASSERT_TRUE(eventually([&] { return list_presets("yxptz", nullptr); }));
                ASSERT_EQ(flock(held, LOCK_EX), 0);
            }
            // Once it has the lock file open, it waits for the lock.
            EXPECT_TRUE(eventually([&] { return has_open(pid, lock_path()); }));
            const auto begun = std::chrono::steady_clock::now();
            kill(pid, signal_number);
            int wait_status = 0;
            ASSERT_EQ(waitpid(pid, &wait_status, 0), pid);
            EXPECT_LT(seconds_since(begun), 0.5);
            EXPECT_EQ(exit_code(wait_status), 130);
            // The lock must go before the listing below: flock sets separate opens of a file
            // against each other even within one process, so the test would otherwise wait for
            // itself.
            close(held);
            Err err;
            EXPECT_FALSE(list_presets("yxptz", err.out()));
            EXPECT_TRUE(err.is(ERROR_NOT_FOUND)) << err.message();
        }
    }
}

// --- a read-only folder -------------------------------------------------------

TEST_F(Hostile, ReadOnlyFolderAnswersTheCommandsQueries)
{
    start();
    zelmar_cleanup();
    const std::string state = read_file(state_path());
    // The work runs in a child, so _exit ends that child alone and SKIPPED travels back in its
    // status. An expectation that fails there is not recorded in this process, which judges by the
    // status.
    const int code = in_child([&] {
        if (!make_read_only(dir_))
            _exit(SKIPPED);
        for (const auto &query :
             std::vector<std::vector<std::string>>{{"status"}, {"info"}, {"preset", "list"}}) {
            SCOPED_TRACE(query[0]);
            const Outcome result = run(query);
            EXPECT_EQ(result.status, 0) << result.err;
        }
        // The preset was saved by start(), so finding it shows that the answer comes from the
        // state file and not from a fresh camera.
        EXPECT_TRUE(contains(run({"preset", "list"}).out, "door"));
        for (const auto &change : std::vector<std::vector<std::string>>{
                 {"move", "abs", "--pan", "10"}, {"preset", "add", "gate"}, {"home"}}) {
            SCOPED_TRACE(change[0]);
            const Outcome result = run(change);
            EXPECT_EQ(result.status, 1);
            EXPECT_TRUE(contains(result.err, "in the folder " + dir_ + ": ")) << result.err;
        }
    });
    if (exited(code, SKIPPED))
        GTEST_SKIP() << "cannot make a read-only folder here";
    EXPECT_TRUE(exited(code));
    EXPECT_EQ(read_file(state_path()), state);
}

// --- the command's preset names -------------------------------------------

TEST_F(Hostile, CommandTakesPresetNamesOfUpToSixtyThreeBytes)
{
    // The string is 21 × 3 = 63 bytes long but has only 21 characters; together with 63 plain
    // letters it shows that the limit counts bytes.
    std::string euros;
    for (int i = 0; i < 21; i++)
        euros += "\xe2\x82\xac"; // 21 three-byte characters
    for (const std::string &name : {std::string(63, 'n'), euros}) {
        const Outcome added = run({"preset", "add", name});
        EXPECT_EQ(added.status, 0) << added.err;
        EXPECT_TRUE(contains(run({"preset", "list"}).out, name));
    }
    // One byte more is turned down with status 2, where a change that fails in the read-only
    // folder ends with 1.
    const Outcome longer = run({"preset", "add", std::string(64, 'n')});
    EXPECT_EQ(longer.status, 2) << longer.err;
}

} // namespace
