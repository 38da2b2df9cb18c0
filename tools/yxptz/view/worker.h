// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// A thread of its own for the camera's calls, so that the thread that
// serves HTTP never waits for one: jobs and timers run on it in order.
#ifndef YXPTZ_VIEW_WORKER_H
#define YXPTZ_VIEW_WORKER_H

#include <functional>
#include <mutex>
#include <vector>

#include <glib.h>

namespace yxptz::view
{

class Worker
{
  public:
    Worker();
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;
    ~Worker();

    void start();
    // Runs job on the thread, after those posted before it; false (and the
    // job does not run) once the worker stops.
    bool post(std::function<void()> job);
    // Runs tick on the thread every ms milliseconds until the worker stops.
    void every(guint ms, std::function<void()> tick);
    // Ends the thread once what was posted before has run (on the caller's
    // thread when the thread never started).
    void stop();

  private:
    static gpointer run(gpointer self);
    void attach(GSource *source, std::function<void()> job, bool repeat);

    GMainContext *context_;
    GMainLoop *loop_;
    GThread *thread_ = nullptr;
    std::mutex mutex_;
    bool stopping_ = false;
    std::vector<GSource *> timers_;
};

} // namespace yxptz::view

#endif
