// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "worker.h"

namespace yxptz::view
{
namespace
{

// Runs closures on one thread by wrapping each in a GLib source attached to a private main
// context. The heap-allocated Job travels as the source's callback data: run_job calls it and
// tells GLib whether to keep the source, and free_job deletes it when GLib drops the callback.
// post() and stop() share the mutex, so a job is either queued ahead of the stop or refused.
struct Job {
    std::function<void()> run;
    bool repeat;
};

gboolean run_job(gpointer data)
{
    auto *job = static_cast<Job *>(data);
    job->run();
    return job->repeat ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void free_job(gpointer data)
{
    delete static_cast<Job *>(data);
}

} // namespace

Worker::Worker() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {}

Worker::~Worker()
{
    stop();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

void Worker::start()
{
    thread_ = g_thread_new("yxptz-camera", run, this);
}

gpointer Worker::run(gpointer self)
{
    auto *worker = static_cast<Worker *>(self);
    g_main_context_push_thread_default(worker->context_);
    g_main_loop_run(worker->loop_);
    g_main_context_pop_thread_default(worker->context_);
    return nullptr;
}

void Worker::attach(GSource *source, std::function<void()> job, bool repeat)
{
    g_source_set_callback(source, run_job, new Job{std::move(job), repeat}, free_job);
    g_source_attach(source, context_);
}

bool Worker::post(std::function<void()> job)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_)
        return false;
    GSource *source = g_idle_source_new();
    // Idle sources start at a lower priority; this puts jobs level with the timers and ahead of
    // the source that stop() adds.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    attach(source, std::move(job), false);
    g_source_unref(source);
    return true;
}

void Worker::every(guint ms, std::function<void()> tick)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    GSource *source = g_timeout_source_new(ms);
    attach(source, std::move(tick), true);
    timers_.push_back(source);
}

void Worker::stop()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_)
            return;
        stopping_ = true;
    }
    // The timers end on the thread that runs them, after what was posted.
    auto end = [this] {
        for (GSource *timer : timers_) {
            g_source_destroy(timer);
            g_source_unref(timer);
        }
        timers_.clear();
        g_main_loop_quit(loop_);
    };
    if (thread_) {
        // Quitting from inside the loop means the quit cannot come before g_main_loop_run() and be
        // lost.
        GSource *source = g_idle_source_new();
        attach(source, end, false);
        g_source_unref(source);
        g_thread_join(thread_);
        thread_ = nullptr;
    } else {
        end();
    }
    // Without a thread, jobs posted earlier run here; the timers are already destroyed, so the
    // context runs dry.
    while (g_main_context_iteration(context_, FALSE)) {
    }
}

} // namespace yxptz::view
