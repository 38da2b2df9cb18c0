// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Calls per second through the library on the virtual camera: status queries
// and small absolute moves, from one process alone and from one of four
// processes calling at once (the other three keep calling until it is done).
// items_per_second is the rate of the measured process; all_per_second that
// of every process together, the camera's whole load.
//
// Each run gets a fresh camera in a temporary folder (TMPDIR, else /tmp), so
// the figures depend on that folder's file system.
#include <atomic>
#include <new>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <glib.h>
#include <glib/gstdio.h>

#include "yxptz.h"

namespace
{

constexpr YXPTZFixed degrees(double v)
{
    return static_cast<YXPTZFixed>(v * 65536.0);
}

// A folder of its own for the camera's state and the package.conf files.
class Folder
{
  public:
    Folder()
    {
        g_autofree gchar *dir = g_dir_make_tmp("yxptz-bench-XXXXXX", nullptr);
        path_ = dir != nullptr ? dir : "";
        g_setenv("ZELMAR_SIM_STATE", (path_ + "/camera.state").c_str(), TRUE);
        g_unsetenv("ZELMAR_SIM_CONFIG");
        g_unsetenv("ZELMAR_SIM_TRACE");
        g_unsetenv("ZELMAR_SIM_FAIL");
    }
    ~Folder()
    {
        g_autoptr(GDir) dir = g_dir_open(path_.c_str(), 0, nullptr);
        while (const char *name = dir != nullptr ? g_dir_read_name(dir) : nullptr)
            g_unlink((path_ + "/" + name).c_str());
        g_rmdir(path_.c_str());
    }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    bool ok() const { return !path_.empty(); }

    // Points the package reader at a package.conf naming application `name`.
    void use_app(const std::string &name) const
    {
        const std::string conf = path_ + "/" + name + ".conf";
        const std::string text = "APPNAME=\"" + name + "\"\n";
        g_file_set_contents(conf.c_str(), text.c_str(), -1, nullptr);
        g_setenv("YX_PACKAGE_CONF", conf.c_str(), TRUE);
    }

  private:
    std::string path_;
};

// One application of the library: started on construction, shut down after.
class App
{
  public:
    App() : ok_(yx_ptz_create(nullptr))
    {
        group_ = ok_ ? yx_ptz_control_queue_get_app_group_instance(nullptr) : nullptr;
        move_ = yx_ptz_absolute_movement_create(nullptr);
    }
    ~App()
    {
        yx_ptz_absolute_movement_destroy(move_, nullptr);
        if (ok_)
            yx_ptz_destroy(nullptr);
    }
    App(const App &) = delete;
    App &operator=(const App &) = delete;

    bool ok() const { return ok_ && group_ != nullptr && move_ != nullptr; }

    bool status()
    {
        YXPTZStatus *s = nullptr;
        const gboolean done = yx_ptz_movement_handler_get_ptz_status(
            1, YX_PTZ_MOVEMENT_PAN_TILT_DEGREE, YX_PTZ_MOVEMENT_ZOOM_UNITLESS, &s, nullptr);
        g_free(s);
        return done;
    }

    // A move of a tenth of a degree, back and forth.
    bool small_move()
    {
        step_ = !step_;
        return yx_ptz_absolute_movement_set_pan_tilt_zoom(
                   move_, degrees(step_ ? 0.1 : 0.2), degrees(0), degrees(1),
                   YX_PTZ_MOVEMENT_NO_VALUE, YX_PTZ_MOVEMENT_NO_VALUE, nullptr) &&
               yx_ptz_movement_handler_absolute_move(group_, 1, move_, 0, nullptr, nullptr,
                                                     nullptr);
    }

  private:
    bool ok_;
    YXPTZControlQueueGroup *group_ = nullptr;
    YXPTZMovement *move_ = nullptr;
    bool step_ = false;
};

using Call = bool (App::*)();

// Processes that make the same call as the measured one until told to stop,
// counting their calls in memory shared with the measuring process.
class Others
{
  public:
    Others(const Folder &folder, int count, Call call)
    {
        void *shared = mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared == MAP_FAILED)
            return;
        counts_ = new (shared) Counts;
        int ready[2], stop[2];
        if (pipe(ready) != 0 || pipe(stop) != 0)
            return;
        for (int i = 0; i < count && i < MAX_OTHERS; i++) {
            const pid_t child = fork();
            if (child == 0) {
                close(ready[0]);
                close(stop[1]);
                _exit(run(folder, i, call, ready[1], stop[0], counts_->calls[i].value));
            }
            if (child > 0)
                children_.push_back(child);
        }
        close(ready[1]);
        close(stop[0]);
        stop_ = stop[1];
        // Each child says when its library is started.
        char byte = 0;
        for (size_t i = 0; i < children_.size(); i++)
            started_ += read(ready[0], &byte, 1) == 1 ? 1 : 0;
        close(ready[0]);
    }
    ~Others()
    {
        if (stop_ >= 0)
            close(stop_);
        for (pid_t child : children_)
            waitpid(child, nullptr, 0);
        if (counts_ != nullptr)
            munmap(counts_, sizeof(Counts));
    }
    Others(const Others &) = delete;
    Others &operator=(const Others &) = delete;

    bool ok(int count) const { return started_ == count; }

    // The calls the others have made so far.
    long calls() const
    {
        if (counts_ == nullptr)
            return 0;
        long sum = 0;
        for (const Slot &slot : counts_->calls)
            sum += slot.value.load(std::memory_order_relaxed);
        return sum;
    }

  private:
    static constexpr int MAX_OTHERS = 8;
    // One cache line per process, so that their counting does not collide.
    struct alignas(64) Slot {
        std::atomic<long> value{0};
    };
    struct Counts {
        Slot calls[MAX_OTHERS];
    };

    static int run(const Folder &folder, int index, Call call, int ready, int stop,
                   std::atomic<long> &calls)
    {
        folder.use_app("other" + std::to_string(index));
        App app;
        const char byte = 1;
        if (!app.ok() || write(ready, &byte, 1) != 1)
            return 1;
        close(ready);
        struct pollfd done = {stop, POLLIN, 0};
        for (;;) {
            for (int i = 0; i < 16; i++) {
                (app.*call)();
                calls.fetch_add(1, std::memory_order_relaxed);
            }
            if (poll(&done, 1, 0) != 0)
                return 0;
        }
    }

    std::vector<pid_t> children_;
    Counts *counts_ = nullptr;
    int stop_ = -1;
    int started_ = 0;
};

void measure(benchmark::State &state, Call call)
{
    const int processes = static_cast<int>(state.range(0));
    Folder folder;
    if (!folder.ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    Others others(folder, processes - 1, call);
    folder.use_app("measured");
    App app;
    if (!others.ok(processes - 1) || !app.ok()) {
        state.SkipWithError("the library could not be started");
        return;
    }
    const long others_before = others.calls();
    const gint64 start = g_get_monotonic_time();
    for (auto _ : state) {
        if (!(app.*call)()) {
            state.SkipWithError("a call failed");
            break;
        }
    }
    const double seconds = static_cast<double>(g_get_monotonic_time() - start) / G_USEC_PER_SEC;
    const long all = static_cast<long>(state.iterations()) + others.calls() - others_before;
    state.SetItemsProcessed(state.iterations());
    state.counters["all_per_second"] = seconds > 0 ? static_cast<double>(all) / seconds : 0;
    state.counters["processes"] = processes;
}

void BM_Status(benchmark::State &state)
{
    measure(state, &App::status);
}

void BM_SmallMove(benchmark::State &state)
{
    measure(state, &App::small_move);
}

BENCHMARK(BM_Status)->Arg(1)->Arg(4)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SmallMove)->Arg(1)->Arg(4)->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    // A child that ends early must not end the measuring process.
    signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
