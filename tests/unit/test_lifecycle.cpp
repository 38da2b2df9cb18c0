// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Start-up and shut-down of the library: the order of the steps, the
// reference count, every failure path and what the service saw afterwards,
// and concurrent use from many threads.
#include <glib/gstdio.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support.h"
#include "zelmar_double.h"

using support::ErrorSlot;
using zelmar_double::Reply;

namespace
{

constexpr char NOT_INITIALIZED[] = "The YX PTZ lib is not initialized";
constexpr char NOT_STARTED[] = "The YX PTZ lib could not be initialized";
constexpr char NOT_CLEANED_UP[] = "The YX PTZ lib could not be cleaned up correctly";
// has_queue() and has_preset_handler() recognise a missing singleton by comparing the whole text
// of NO_QUEUE and NO_PRESETS. If the library's wording changes and these do not, both helpers
// answer true for a stopped library.
constexpr char NO_QUEUE[] = "The PTZ control queue instance is not created";
constexpr char NO_PRESETS[] = "The PTZ preset handler instance is not created";
constexpr char NO_PTZ[] = "Could not create the movement handler. There are no video channels or "
                          "view areas with PTZ functionality enabled.";
// Holds a comment line and a quoted value on purpose: the service must be given viewer, without
// the quotes, so a successful start also shows that the comment is skipped and the quotes are
// stripped.
constexpr char GOOD_CONF[] = "# the application's package\nAPPNAME=\"viewer\"\nVERSION=1.2\n";

// A package.conf in a folder of its own, named by YX_PACKAGE_CONF.
class PackageConf
{
  public:
    // The environment variable belongs to the whole process, so only one PackageConf may be alive
    // at a time; a second one would redirect the first. The file itself does not exist until
    // write() is called.
    PackageConf()
    {
        dir_ = g_dir_make_tmp("yxptz-lifecycle-XXXXXX", nullptr);
        path_ = std::string(dir_) + "/package.conf";
        g_setenv("YX_PACKAGE_CONF", path_.c_str(), TRUE);
    }
    ~PackageConf()
    {
        // The file has to go first because g_rmdir only removes an empty folder, and dir_ is freed
        // only after its last use as a path.
        remove();
        g_rmdir(dir_);
        g_free(dir_);
        g_unsetenv("YX_PACKAGE_CONF");
    }
    // A copy would hold the same dir_, and the second destructor would free it again.
    PackageConf(const PackageConf &) = delete;
    PackageConf &operator=(const PackageConf &) = delete;

    // Length -1 means that contents ends at its terminating zero. Each call replaces the whole
    // file, and also brings it back after remove().
    void write(const char *contents) { g_file_set_contents(path_.c_str(), contents, -1, nullptr); }
    // The result is ignored, since the file may be gone already: one start-up case removes it, and
    // the destructor removes it again.
    void remove() { g_unlink(path_.c_str()); }

  private:
    // Allocated by g_dir_make_tmp and owned here until g_free in the destructor.
    gchar *dir_;
    std::string path_;
};

// Fixture that gives each test a scripted service and a package.conf of its own. The helpers look
// at the library through its public functions only, so they work whether it is running, stopped or
// half arranged by a test.
class Lifecycle : public support::LibraryTest
{
  protected:
    void SetUp() override
    {
        support::LibraryTest::SetUp();
        arrange_good_service();
    }

    // Two channels with PTZ, and the group gets id 7.
    void arrange_good_service()
    {
        // The reset comes first because it drops recorded calls as well as arranged replies; after
        // the two lines below it would undo them. Table-driven tests call this again for each row
        // so that nothing leaks from the row before.
        zelmar_double::reset();
        zelmar_double::set_reply("zelmar_get_num_video_channels", Reply{.result = 2});
        zelmar_double::set_reply("zelmar_add_user_group", Reply{.value = 7});
        conf_.write(GOOD_CONF);
    }

    // The channel counts the next start-up is told, one per call; the
    // standing two channels after them.
    static void counts(const std::vector<gint> &answers)
    {
        for (gint answer : answers)
            zelmar_double::push_reply("zelmar_get_num_video_channels", Reply{.result = answer});
    }

    // The names of the recorded service calls in the order they were made, so that a test can
    // compare a complete sequence at once.
    static std::vector<std::string> ops()
    {
        std::vector<std::string> out;
        for (const auto &c : zelmar_double::calls())
            out.push_back(c.op);
        return out;
    }

    // Whether each singleton exists, asked in ways that change nothing.
    static bool has_queue()
    {
        ErrorSlot slot;
        yx_ptz_control_queue_get_app_group_instance(slot.out());
        // No error means that the group, and so the queue, exists. An error with another text
        // still means that the queue is there and only the group is missing.
        return slot.get() == nullptr || std::string(slot.get()->message) != NO_QUEUE;
    }
    static bool has_group() { return yx_ptz_control_queue_get_app_group_instance(nullptr); }
    static bool has_movement_handler()
    {
        // 0 is both the default and the only value this setter accepts, so a successful call
        // leaves the space as it was. Without a handler the call returns FALSE.
        return yx_ptz_movement_handler_set_continuous_spaces(0, nullptr);
    }
    static bool has_preset_handler()
    {
        ErrorSlot slot;
        // The null group makes the call fail even when the handler exists, so nothing is removed
        // and the slot holds an error either way; that is why its message is read without a null
        // check. The answer depends on the library looking for the handler before it looks at the
        // group.
        yx_ptz_preset_handler_remove_preset_number(nullptr, 1, 1, slot.out());
        return std::string(slot.get()->message) != NO_PRESETS;
    }

    // Not started: no count, no record, no singleton; a destroy is refused.
    static void expect_stopped()
    {
        ErrorSlot slot;
        EXPECT_EQ(yx_ptz_get_num_video_channels(slot.out()), -1);
        EXPECT_YX_ERROR(slot, 1, NOT_INITIALIZED);
        EXPECT_FALSE(has_queue());
        EXPECT_FALSE(has_movement_handler());
        EXPECT_FALSE(has_preset_handler());
        // Taken after the probes above, so that the comparison at the end covers the refused
        // destroy alone.
        const auto before = zelmar_double::calls().size();
        // The slot still holds the error from the channel count. Passed on filled, it would make
        // yx_ptz_destroy stop at its entry check instead of at the reference count.
        slot.clear();
        EXPECT_FALSE(yx_ptz_destroy(slot.out()));
        EXPECT_YX_ERROR(slot, 1, NOT_INITIALIZED);
        EXPECT_EQ(zelmar_double::calls().size(), before);
    }

    // A create on a good service works from scratch: the count is 0 and
    // nothing of an earlier run is left in the way.
    void expect_fresh_start()
    {
        arrange_good_service();
        ErrorSlot slot;
        EXPECT_TRUE(yx_ptz_create(slot.out()));
        EXPECT_NO_YX_ERROR(slot);
        // Shows that the count really was 0: with a reference left over, the create would only
        // raise the count and zelmar_init would not be called after the reset.
        EXPECT_EQ(zelmar_double::count("zelmar_init"), 1u);
        EXPECT_TRUE(has_group());
        // Gives the reference back, so the library is stopped again when the next table row
        // begins.
        EXPECT_TRUE(yx_ptz_destroy(slot.out()));
        EXPECT_NO_YX_ERROR(slot);
    }

    // A member, so the folder and the environment variable exist before SetUp() writes the file
    // and last until the test is over.
    PackageConf conf_;
};

TEST_F(Lifecycle, StartsAndStopsEverythingInOrder)
{
    ErrorSlot slot;
    ASSERT_TRUE(yx_ptz_create(slot.out()));
    EXPECT_NO_YX_ERROR(slot);
    // After zelmar_init the first channel count is for the library record. The control queue asks
    // again and adds the group; the movement handler asks a third time and probes channels 1 and
    // 2, hence two capability calls; the preset handler asks last.
    EXPECT_EQ(ops(), (std::vector<std::string>{
                         "zelmar_init", "zelmar_get_num_video_channels",
                         "zelmar_get_num_video_channels", "zelmar_add_user_group",
                         "zelmar_get_num_video_channels", "zelmar_get_ptz_driver_capabilities",
                         "zelmar_get_ptz_driver_capabilities", "zelmar_get_num_video_channels"}));
    EXPECT_EQ(zelmar_double::calls_of("zelmar_add_user_group")[0].strings[0], "viewer");
    EXPECT_EQ(yx_ptz_get_num_video_channels(slot.out()), 2);

    YXPTZControlQueueGroup *group = yx_ptz_control_queue_get_app_group_instance(slot.out());
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(has_movement_handler());
    EXPECT_TRUE(yx_ptz_preset_handler_goto_home(group, 2, 0, 0, 0, nullptr, nullptr, slot.out()));
    EXPECT_NO_YX_ERROR(slot);

    // Clears the start-up calls so that the shut-down sequence can be compared by itself. The
    // library keeps running.
    zelmar_double::reset();
    EXPECT_TRUE(yx_ptz_destroy(slot.out()));
    EXPECT_NO_YX_ERROR(slot);
    EXPECT_EQ(ops(), (std::vector<std::string>{"zelmar_remove_user_group", "zelmar_cleanup"}));
    // The reset also dropped the reply that handed out id 7, so the library must have kept the id
    // since start-up.
    EXPECT_EQ(zelmar_double::calls_of("zelmar_remove_user_group")[0].words[0], 7);
    expect_stopped();
}

TEST_F(Lifecycle, CreateCreateDestroyDestroy)
{
    ASSERT_TRUE(yx_ptz_create(nullptr));
    // Snapshot after the real start-up. The second create takes the count to 2 and the first
    // destroy back to 1, and neither may reach the service.
    const auto started = zelmar_double::calls().size();
    ASSERT_TRUE(yx_ptz_create(nullptr));
    EXPECT_TRUE(yx_ptz_destroy(nullptr));
    EXPECT_EQ(zelmar_double::calls().size(), started);

    // Still usable until the last destroy.
    EXPECT_EQ(yx_ptz_get_num_video_channels(nullptr), 2);
    EXPECT_TRUE(has_group());
    EXPECT_TRUE(has_movement_handler());
    EXPECT_TRUE(has_preset_handler());

    EXPECT_TRUE(yx_ptz_destroy(nullptr));
    EXPECT_EQ(zelmar_double::count("zelmar_cleanup"), 1u);
    expect_stopped();
}

TEST_F(Lifecycle, DestroyWithoutCreateIsRefusedAndCountsNothing)
{
    // This already includes one refused destroy. If that had changed the count, the fresh start
    // below would not see exactly one zelmar_init and a destroy that stops the library.
    expect_stopped();
    EXPECT_TRUE(zelmar_double::calls().empty());
    expect_fresh_start();
    expect_stopped();
}

TEST_F(Lifecycle, EntryChecks)
{
    ErrorSlot slot;
    // Puts an error with code 42 into the slot. A function with an entry check that is handed a
    // filled slot logs a critical and returns its failure value, FALSE or -1, without doing its
    // work.
    slot.preset();
    EXPECT_FALSE(yx_ptz_create(slot.out()));
    support::expect_entry_critical("yx_ptz_create");
    EXPECT_EQ(yx_ptz_get_num_video_channels(slot.out()), -1);
    support::expect_entry_critical("yx_ptz_get_num_video_channels");
    EXPECT_TRUE(zelmar_double::calls().empty());

    // Started with a null slot, which the entry check accepts. The -1 below is then due to the
    // filled slot and not to a stopped library.
    ASSERT_TRUE(yx_ptz_create(nullptr));
    EXPECT_EQ(yx_ptz_get_num_video_channels(slot.out()), -1);
    support::expect_entry_critical("yx_ptz_get_num_video_channels");
    EXPECT_FALSE(yx_ptz_destroy(slot.out()));
    support::expect_entry_critical("yx_ptz_destroy");
    // The error that was in the slot beforehand is not overwritten.
    EXPECT_EQ(slot.get()->code, 42);
    // The count was not touched: one destroy stops the library.
    EXPECT_TRUE(yx_ptz_destroy(nullptr));
    expect_stopped();
}

// Every way start-up can fail: its error, and what the service saw.
TEST_F(Lifecycle, FailedStartUpUndoesEverything)
{
    const char *no_name = "Could not get the name of the application from package.conf";
    const struct {
        const char *what;
        // Runs after arrange_good_service(), so each row only has to spoil one part of a setup
        // that would otherwise start.
        std::function<void(PackageConf &)> arrange;
        int code;
        const char *message;
        // Counts calls, not successes: a refused group is 1 added and 0 removed, because there is
        // no id to give back. Once the group has been added, a later failure has to remove it,
        // which makes 1 and 1.
        std::size_t groups_added;
        std::size_t groups_removed;
    } cases[] = {
        {"service init fails",
         [](PackageConf &) { zelmar_double::set_reply("zelmar_init", Reply::failure("down")); }, 1,
         NOT_STARTED, 0, 0},
        {"no APPNAME", [](PackageConf &c) { c.write("NAME=viewer\n# APPNAME=viewer\n"); }, 1,
         no_name, 0, 0},
        {"APPNAME needs expansion", [](PackageConf &c) { c.write("APPNAME=\"$HOME\"\n"); }, 1,
         no_name, 0, 0},
        {"no package.conf", [](PackageConf &c) { c.remove(); }, 1, no_name, 0, 0},
        {"group refused",
         [](PackageConf &) {
             Reply refused = Reply::failure("busy");
             // The id is set to -1 in addition to the error. The caller then gets code 4 with the
             // service's own text, busy.
             refused.value = -1;
             zelmar_double::set_reply("zelmar_add_user_group", refused);
         },
         4, "busy", 1, 0},
        {"group refused without an error",
         [](PackageConf &) {
             // Only the id tells of the refusal here; the service leaves no error, so the library
             // has to supply one of its own.
             zelmar_double::set_reply("zelmar_add_user_group", Reply{.value = -1});
         },
         4, support::SERVICE_FAILED_SILENTLY, 1, 0},
        {"no channel with PTZ",
         [](PackageConf &) {
             // A standing reply, so the probes of both channels fail and the movement handler
             // finds nothing to control. The group was added before that and has to be removed.
             zelmar_double::set_reply("zelmar_get_ptz_driver_capabilities", Reply::failure());
         },
         2, NO_PTZ, 1, 1},
        {"no channels",
         [](PackageConf &) {
             // A standing 0 reaches the movement handler too, whose code 2 is the error reported.
             // In the row with counts({0}) only the library record sees the 0, and the general
             // code 1 comes out. In both the group has been added by then, so a count of 0 does
             // not end the start-up at once.
             zelmar_double::set_reply("zelmar_get_num_video_channels", Reply{.result = 0});
         },
         2, NO_PTZ, 1, 1},
        {"movement handler there already",
         [](PackageConf &) { ASSERT_TRUE(yx_ptz_movement_handler_create(nullptr)); }, 1,
         NOT_STARTED, 1, 1},
        // The counts are asked for by the library record, the control queue,
        // the movement handler and the preset handler, in that order.
        {"library record without channels", [](PackageConf &) { counts({0}); }, 1, NOT_STARTED, 1,
         1},
        {"library record with a negative count", [](PackageConf &) { counts({-1}); }, 1,
         NOT_STARTED, 1, 1},
        {"control queue without channels",
         [](PackageConf &) {
             // The record gets 2 and the control queue gets 0; later requests fall back to the
             // standing 2.
             counts({2, 0});
         },
         1, NOT_STARTED, 1, 1},
        {"preset handler without channels",
         [](PackageConf &) {
             // The first three requests succeed, so the fourth, made by the preset handler, is the
             // one that fails, with everything else already created.
             counts({2, 2, 2, 0});
         },
         1, NOT_STARTED, 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        arrange_good_service();
        // May call the service itself, as creating the movement handler beforehand does, so the
        // checks below count particular calls and do not compare the full sequence.
        c.arrange(conf_);
        ErrorSlot slot;

        EXPECT_FALSE(yx_ptz_create(slot.out()));

        EXPECT_YX_ERROR(slot, c.code, c.message);
        // A failed start-up is reported through the error alone; nothing may be logged.
        EXPECT_TRUE(support::take_logs().empty());
        EXPECT_EQ(zelmar_double::count("zelmar_init"), 1u);
        // Holds for every row, including the one where zelmar_init itself fails: the clean-up is
        // still called, exactly once.
        EXPECT_EQ(zelmar_double::count("zelmar_cleanup"), 1u);
        // The clean-up must come last, after the group has been removed.
        EXPECT_EQ(ops().back(), "zelmar_cleanup");
        EXPECT_EQ(zelmar_double::count("zelmar_add_user_group"), c.groups_added);
        EXPECT_EQ(zelmar_double::count("zelmar_remove_user_group"), c.groups_removed);
        for (const auto &removal : zelmar_double::calls_of("zelmar_remove_user_group"))
            EXPECT_EQ(removal.words[0], 7);
        expect_stopped();
        // Has to follow the checks above, because it resets the double and with it the calls they
        // look at.
        expect_fresh_start();
    }
}

// Shut-down runs every step and reports one error of its own.
TEST_F(Lifecycle, FailedShutDownStillStopsEverything)
{
    const struct {
        const char *what;
        std::function<void()> arrange;
        // Counted from the reset before arrange, so a removal made while a row destroys the
        // control queue itself is included.
        std::size_t groups_removed;
    } cases[] = {
        {"cleanup fails",
         [] { zelmar_double::set_reply("zelmar_cleanup", Reply::failure("stuck")); }, 1},
        {"group removal refused",
         [] { zelmar_double::set_reply("zelmar_remove_user_group", Reply::failure("busy")); }, 1},
        {"preset handler gone", [] { ASSERT_TRUE(yx_ptz_preset_handler_destroy(nullptr)); }, 1},
        {"movement handler gone", [] { ASSERT_TRUE(yx_ptz_movement_handler_destroy(nullptr)); }, 1},
        {"control queue gone", [] { ASSERT_TRUE(yx_ptz_control_queue_destroy(nullptr)); }, 1},
        {"every step fails",
         [] {
             // Two handlers are already gone and both service calls are refused, which gives four
             // failures. The caller still gets a single error with code 1.
             ASSERT_TRUE(yx_ptz_preset_handler_destroy(nullptr));
             ASSERT_TRUE(yx_ptz_movement_handler_destroy(nullptr));
             zelmar_double::set_reply("zelmar_remove_user_group", Reply::failure("busy"));
             zelmar_double::set_reply("zelmar_cleanup", Reply::failure("stuck"));
         },
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        arrange_good_service();
        ASSERT_TRUE(yx_ptz_create(nullptr));
        // Placed between create and arrange: earlier, start-up calls would be counted; later, the
        // row's failing replies would be lost.
        zelmar_double::reset();
        c.arrange();
        ErrorSlot slot;

        // FALSE does not mean that the library is still running. The reference is gone and
        // everything is stopped, as expect_stopped() confirms below.
        EXPECT_FALSE(yx_ptz_destroy(slot.out()));

        EXPECT_YX_ERROR(slot, 1, NOT_CLEANED_UP);
        EXPECT_TRUE(support::take_logs().empty());
        EXPECT_EQ(zelmar_double::count("zelmar_remove_user_group"), c.groups_removed);
        EXPECT_EQ(zelmar_double::count("zelmar_cleanup"), 1u);
        expect_stopped();
        expect_fresh_start();
    }
}

// Many threads start and stop the library at once; each uses it while it
// holds its reference. The service sees as many clean-ups as starts and
// every group it added removed again.
TEST_F(Lifecycle, ConcurrentCreateAndDestroy)
{
    constexpr int THREADS = 8;
    constexpr int ROUNDS = 150;
    std::atomic<int> failures{0};
    // The threads only count their failures; the expectations are checked after the join.
    auto user = [&] {
        for (int i = 0; i < ROUNDS; ++i) {
            ErrorSlot slot;
            bool ok = yx_ptz_create(slot.out()) && yx_ptz_get_num_video_channels(slot.out()) == 2;
            YXPTZControlQueueGroup *group =
                ok ? yx_ptz_control_queue_get_app_group_instance(slot.out()) : nullptr;
            ok = group != nullptr &&
                 yx_ptz_preset_handler_goto_home(group, 1, 0, 0, 0, nullptr, nullptr, slot.out());
            // The slot must still be empty too, so a round also fails when a call returns success
            // but leaves an error behind.
            ok = yx_ptz_destroy(slot.out()) && ok && slot.get() == nullptr;
            if (!ok)
                ++failures;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back(user);
    for (auto &t : threads)
        t.join();

    EXPECT_EQ(failures.load(), 0);
    // How often the count falls to 0 depends on how the threads overlap: from one shared start-up
    // to 8 * 150 = 1200 separate ones. The other counts are therefore compared with this one and
    // not with a fixed number.
    const auto starts = zelmar_double::count("zelmar_init");
    EXPECT_GE(starts, 1u);
    EXPECT_EQ(zelmar_double::count("zelmar_cleanup"), starts);
    EXPECT_EQ(zelmar_double::count("zelmar_add_user_group"), starts);
    EXPECT_EQ(zelmar_double::count("zelmar_remove_user_group"), starts);
    // Each of the 1200 rounds moves once, whichever thread did the start-up.
    EXPECT_EQ(zelmar_double::count("zelmar_goto_home"), std::size_t{THREADS * ROUNDS});
    expect_stopped();
}

// While one user holds the library, the others only count.
TEST_F(Lifecycle, ConcurrentUsersShareOneStartUp)
{
    // This reference keeps the count at 1 or more while the threads run, so none of their 8 * 200
    // = 1600 destroys can be the last one.
    ASSERT_TRUE(yx_ptz_create(nullptr));
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                if (!yx_ptz_create(nullptr) || !yx_ptz_destroy(nullptr))
                    ++failures;
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(zelmar_double::count("zelmar_init"), 1u);
    EXPECT_EQ(zelmar_double::count("zelmar_cleanup"), 0u);
    EXPECT_TRUE(yx_ptz_destroy(nullptr));
    EXPECT_EQ(zelmar_double::count("zelmar_cleanup"), 1u);
    expect_stopped();
}

} // namespace
