// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// A scoped lock over a statically allocated GMutex. GLib's mutex is built on
// futexes that ThreadSanitizer cannot see, so a TSan build tells it about the
// acquire and the release itself.
#ifndef YXPTZ_COMMON_MUTEX_LOCK_H
#define YXPTZ_COMMON_MUTEX_LOCK_H

#include <glib.h>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace yxptz
{

class MutexLock
{
  public:
    explicit MutexLock(GMutex *mutex) noexcept : mutex_(mutex)
    {
        g_mutex_lock(mutex_);
#if defined(__SANITIZE_THREAD__)
        __tsan_acquire(mutex_);
#endif
    }
    ~MutexLock()
    {
#if defined(__SANITIZE_THREAD__)
        __tsan_release(mutex_);
#endif
        g_mutex_unlock(mutex_);
    }
    MutexLock(const MutexLock &) = delete;
    MutexLock &operator=(const MutexLock &) = delete;

  private:
    GMutex *mutex_;
};

} // namespace yxptz

#endif
