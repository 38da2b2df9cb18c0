// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// A move allocates nothing and makes one service call; a status or limits
// query allocates only the record it returns. Every heap call of the process
// passes through the counting malloc below (GLib's slices too, with
// G_SLICE=always-malloc); only the calls inside a measured window count.
#include <cstddef>
#include <cstdlib>

#include <gtest/gtest.h>

#include "control_queue/control_queue.h"
#include "yxptz.h"
#include "zelmar_stub.h"

extern "C" {
// Replaces the process's malloc family with counting versions that forward to glibc's own entry
// points, then checks how many heap calls single library operations make. measure() opens a window
// around one callable by raising the shared counting flag, and returns heap and service totals for
// that window as Counts. The fixture creates the handler and one movement record before a test
// body runs. The counters are plain globals, so a heap call from another thread inside the window
// would be counted too.
void *__libc_malloc(std::size_t size) noexcept;
void *__libc_calloc(std::size_t count, std::size_t size) noexcept;
void *__libc_realloc(void *block, std::size_t size) noexcept;
void __libc_free(void *block) noexcept;
}

namespace
{

// Constant initialisation gives these globals their values before dynamic initialisation begins,
// so heap calls made ahead of main() already read a valid flag.
bool counting = false;
std::size_t allocations = 0;
std::size_t releases = 0;

} // namespace

// Forwards to __libc_malloc because calling malloc here would recurse. Nothing in these wrappers
// may allocate or print, for the same reason.
extern "C" void *malloc(std::size_t size) noexcept
{
    if (counting)
        ++allocations;
    return __libc_malloc(size);
}

extern "C" void *calloc(std::size_t count, std::size_t size) noexcept
{
    if (counting)
        ++allocations;
    return __libc_calloc(count, size);
}

// Counts one allocation whether the block is new, grows in place or moves; a move is not counted
// as a release as well.
extern "C" void *realloc(void *block, std::size_t size) noexcept
{
    if (counting)
        ++allocations;
    return __libc_realloc(block, size);
}

extern "C" void free(void *block) noexcept
{
    // free(nullptr) releases nothing, so counting it would upset the comparison of releases with
    // allocations.
    if (counting && block != nullptr)
        ++releases;
    __libc_free(block);
}

namespace
{

struct Counts {
    std::size_t allocations;
    std::size_t releases;
    std::size_t service_records; // allocated by the service, not by the library
    std::size_t service_calls;
};

template <typename F>
Counts measure(F &&f)
{
    // The service reports running totals, so they are read before the window and subtracted
    // afterwards, while the heap counters simply restart at zero.
    const std::size_t records = zelmar_stub::records_handed_out();
    const std::size_t calls = zelmar_stub::calls();
    allocations = releases = 0;
    counting = true;
    f();
    counting = false;
    return {allocations, releases, zelmar_stub::records_handed_out() - records,
            zelmar_stub::calls() - calls};
}

class Allocations : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(yx_ptz_movement_handler_create(nullptr));
        movement_ = yx_ptz_absolute_movement_create(nullptr);
        // In 16.16 these are 90, 10, 0.5 and 0.25: 0x005A0000 / 65536 = 90.
        ASSERT_TRUE(yx_ptz_absolute_movement_set_pan_tilt_zoom(movement_, 0x005A0000, 0x000A0000,
                                                               0x00008000, 0x00004000,
                                                               YX_PTZ_MOVEMENT_NO_VALUE, nullptr));
    }
    void TearDown() override
    {
        yx_ptz_absolute_movement_destroy(movement_, nullptr);
        yx_ptz_movement_handler_destroy(nullptr);
    }

    gchar name_[4] = "app";
    YXPTZControlQueueGroup group_{name_, 0};
    YXPTZMovement *movement_ = nullptr;
};

TEST_F(Allocations, MoveCommandsAllocateNothingAndCallTheServiceOnce)
{
    // Building a std::function may allocate, so the table is complete before a window opens.
    const struct {
        const char *what;
        std::function<gboolean()> run;
    } commands[] = {
        {"absolute",
         [&] {
             return yx_ptz_movement_handler_absolute_move(&group_, 1, movement_, 0, nullptr,
                                                          nullptr, nullptr);
         }},
        {"relative",
         [&] {
             return yx_ptz_movement_handler_relative_move(&group_, 1, movement_, 0, nullptr,
                                                          nullptr, nullptr);
         }},
        {"continuous start",
         [&] {
             return yx_ptz_movement_handler_continuous_start(&group_, 1, movement_, 0, nullptr,
                                                             nullptr, nullptr);
         }},
        {"continuous stop",
         [&] {
             return yx_ptz_movement_handler_continuous_stop(&group_, 1, TRUE, TRUE, 0, nullptr,
                                                            nullptr, nullptr);
         }},
    };
    for (const auto &c : commands) {
        SCOPED_TRACE(c.what);
        gboolean ok = FALSE;
        ASSERT_TRUE(c.run()); // anything done once per process is done now
        // The lambda goes to measure() as its own type, without a std::function around it. Its
        // result is kept in ok and checked after the window, since a failing expectation allocates
        // text.
        const Counts n = measure([&] { ok = c.run(); });
        EXPECT_TRUE(ok);
        EXPECT_EQ(n.allocations, 0u);
        EXPECT_EQ(n.releases, 0u);
        EXPECT_EQ(n.service_calls, 1u); // also shows that the stub is the service in use
    }
}

TEST_F(Allocations, RecordSettersAllocateNothing)
{
    gboolean ok = FALSE;
    const Counts n = measure([&] {
        ok = yx_ptz_relative_movement_set_pan_tilt_zoom(movement_, 1, 2, 3, 4,
                                                        YX_PTZ_MOVEMENT_NO_VALUE, nullptr) &&
             yx_ptz_continuous_movement_set_pan_tilt_zoom(movement_, 1, 2, 3, 4, nullptr);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(n.allocations, 0u);
    EXPECT_EQ(n.releases, 0u);
    // Zero service calls shows that the setters only write to the record.
    EXPECT_EQ(n.service_calls, 0u);
}

TEST_F(Allocations, QueriesAllocateOnlyTheRecordTheyReturn)
{
    YXPTZStatus *status = nullptr;
    YXPTZLimits *limits = nullptr;
    YXPTZFixed h = 0, v = 0;
    const struct {
        const char *what;
        std::function<gboolean()> run;
        std::size_t returned; // records handed to the caller
    } queries[] = {
        {"status",
         [&] { return yx_ptz_movement_handler_get_ptz_status(1, 0, 0, &status, nullptr); }, 1},
        {"limits",
         [&] { return yx_ptz_movement_handler_get_ptz_limits(1, 0, 0, &limits, nullptr); }, 1},
        {"field of view", [&] { return yx_ptz_movement_handler_get_fov(1, &h, &v, nullptr); }, 0},
    };
    for (const auto &q : queries) {
        SCOPED_TRACE(q.what);
        ASSERT_TRUE(q.run());
        // Drops the record of the unmeasured first run, outside the window. The field of view row
        // leaves both pointers null, which g_clear_pointer skips.
        g_clear_pointer(&status, g_free);
        g_clear_pointer(&limits, g_free);
        gboolean ok = FALSE;
        const Counts n = measure([&] { ok = q.run(); });
        EXPECT_TRUE(ok);
        EXPECT_EQ(n.service_calls, 1u);
        EXPECT_EQ(n.service_records, 1u);
        // The service's record is freed; the caller's is the only other block.
        EXPECT_EQ(n.allocations, n.service_records + q.returned);
        // A status query thus makes 2 allocations and 1 release; field of view makes 1 of each,
        // because its results go into h and v.
        EXPECT_EQ(n.releases, n.service_records);
        g_clear_pointer(&status, g_free);
        g_clear_pointer(&limits, g_free);
    }
}

} // namespace
