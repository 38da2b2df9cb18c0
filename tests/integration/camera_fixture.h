// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// What the virtual camera's own tests share: a camera started from a
// configuration of the test's (or refused), one that holds a preset, and the
// preset list as the tests read it.
#ifndef YXPTZ_INTEGRATION_CAMERA_FIXTURE_H
#define YXPTZ_INTEGRATION_CAMERA_FIXTURE_H

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "camera_calls.h"
#include "sandbox.h"
#include "zelmar.h"

namespace camera_fixture
{

using calls::add_group;
using calls::Err;
using calls::fixed;
using calls::Motion;
using calls::move;
using calls::moving;
using calls::queue;
using calls::QueueState;
using calls::status;
using sandbox::eventually;
using sandbox::exited;
using sandbox::hidden_files;
using sandbox::in_child;
using sandbox::make_read_only;
using sandbox::read_file;
using sandbox::SKIPPED;
using sandbox::write_file;

using namespace calls::codes;

inline bool comes_to_rest(gint channel = 1)
{
    return eventually([&] { return !moving(channel); });
}

struct Presets {
    std::vector<ZelmarPreset> entries;
};

inline Presets presets(gint channel, const char *group)
{
    ZelmarPreset **array = nullptr;
    guint16 count = 0;
    Err err;
    EXPECT_TRUE(zelmar_query_presets(channel, group, 0, 0, &array, &count, err.out()))
        << err.message();
    Presets out;
    for (guint16 i = 0; i < count; i++) {
        out.entries.push_back(*array[i]);
        g_free(array[i]);
    }
    g_free(array);
    return out;
}

// Starts the camera, which must refuse to start; what it printed on stderr.
inline std::string init_refused()
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(zelmar_init());
    return testing::internal::GetCapturedStderr();
}

constexpr const char *FAST = "[camera]\ntime_scale=10\n";

class Camera : public sandbox::Sandbox
{
  protected:
    void TearDown() override
    {
        zelmar_cleanup();
        Sandbox::TearDown();
    }

    void start(const std::string &config = FAST)
    {
        configure(config);
        ASSERT_TRUE(zelmar_init());
    }

    // A started camera whose state file holds group "app" and its preset
    // "door": the file the tests of the state file take apart.
    void start_with_preset()
    {
        start();
        add_group("app");
        gint32 number = 0;
        ASSERT_TRUE(zelmar_create_preset_name(1, "app", 0, "door", &number, nullptr));
    }
};

} // namespace camera_fixture

#endif
