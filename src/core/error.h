// Error reporting shared by every subsystem: the entry check, setting one of
// the library's own errors, and owners for the errors of service calls and of
// the library's own sub-operations.
#ifndef YXPTZ_CORE_ERROR_H
#define YXPTZ_CORE_ERROR_H

#include "yxptz.h"

namespace yxptz
{

// The entry check: a slot that already holds an error is a programming error.
// Emits GLib's critical naming `function` and answers false.
bool entry_check(GError **error, const char *function) noexcept;

// Sets an error of the library's domain (the message is taken literally).
void set_error(GError **error, YXPTZErrorCode code, const char *message) noexcept;

// The message of a service call that failed without handing back an error.
inline constexpr char SERVICE_FAILED_SILENTLY[] = "The PTZ service failed without giving a reason";

// The error slot of one service call. Converted into the caller's slot with
// the subsystem's code, or freed when it goes out of scope.
class ServiceError
{
  public:
    ServiceError() = default;
    ServiceError(const ServiceError &) = delete;
    ServiceError &operator=(const ServiceError &) = delete;
    ~ServiceError()
    {
        if (error_ != nullptr)
            g_error_free(error_);
    }

    GError **out() noexcept { return &error_; }
    bool is_set() const noexcept { return error_ != nullptr; }

    // Hands the service's message to `dest` under `code`. A service that
    // failed without an error still yields one, so that every failure the
    // caller sees carries a message.
    void propagate(GError **dest, YXPTZErrorCode code) noexcept
    {
        if (error_ == nullptr) {
            set_error(dest, code, SERVICE_FAILED_SILENTLY);
            return;
        }
        yx_ptz_error_propagate(dest, error_, code);
        error_ = nullptr;
    }

  private:
    GError *error_ = nullptr;
};

// The error slot of one of the library's own sub-operations. Moved into the
// caller's slot unchanged; a sub-operation that failed without an error
// leaves the caller's slot empty.
class LocalError
{
  public:
    LocalError() = default;
    LocalError(const LocalError &) = delete;
    LocalError &operator=(const LocalError &) = delete;
    ~LocalError()
    {
        if (error_ != nullptr)
            g_error_free(error_);
    }

    GError **out() noexcept { return &error_; }
    bool is_set() const noexcept { return error_ != nullptr; }

    void propagate(GError **dest) noexcept
    {
        if (error_ == nullptr)
            return;
        g_propagate_error(dest, error_);
        error_ = nullptr;
    }

  private:
    GError *error_ = nullptr;
};

} // namespace yxptz

// Begins an exported operation: the entry check under the operation's own
// name, returning `failure` when it fails.
#define YX_PTZ_ENTRY_CHECK(error, failure)                                                         \
    do {                                                                                           \
        if (!::yxptz::entry_check((error), __func__))                                              \
            return (failure);                                                                      \
    } while (0)

#endif
