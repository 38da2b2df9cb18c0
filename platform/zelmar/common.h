// What every part of the virtual camera shares: its error domain, an owner
// for a local GError and printf-style formatting into std::string.
#ifndef ZELMAR_SIM_COMMON_H
#define ZELMAR_SIM_COMMON_H

#include <string>

#include <glib.h>

namespace zelmar_sim
{

// The domain of every error the virtual camera reports ("zelmar-sim-error").
GQuark error_quark() noexcept;

enum ErrorCode {
    ERROR_CONFIG = 1,  // the configuration or an environment setting is bad
    ERROR_STATE,       // the state file is corrupt, unreadable or unwritable
    ERROR_INVALID,     // an argument is not acceptable
    ERROR_NO_CHANNEL,  // no such video channel
    ERROR_NO_PTZ,      // the channel has no PTZ
    ERROR_UNSUPPORTED, // the channel lacks the capability for this move
    ERROR_NOT_FOUND,   // no such preset or user group
    ERROR_EXISTS,      // a preset of that name exists already
    ERROR_CONTROLLED,  // another user group holds control of the channel
    ERROR_FULL,        // no room for another preset or group
    ERROR_INJECTED,    // failure asked for through ZELMAR_SIM_FAIL
};

std::string format(const char *fmt, ...) G_GNUC_PRINTF(1, 2);

// Strict number parsing of a whole string: a decimal or 0x-hexadecimal
// integer; a finite decimal number (C locale).
bool parse_int(const std::string &text, gint64 &out);
bool parse_double(const std::string &text, double &out);

// Sets an error of the camera's domain; the message is formatted.
void fail(GError **error, ErrorCode code, const char *fmt, ...) G_GNUC_PRINTF(3, 4);

// A GError * owned by one scope.
class OwnedError
{
  public:
    OwnedError() = default;
    OwnedError(const OwnedError &) = delete;
    OwnedError &operator=(const OwnedError &) = delete;
    ~OwnedError() { g_clear_error(&error_); }

    GError **out() { return &error_; }
    GError *get() const { return error_; }
    const char *message() const { return error_ != nullptr ? error_->message : ""; }
    // Hands the error to `dest` (which may be NULL); the owner is empty after.
    void propagate(GError **dest)
    {
        if (error_ != nullptr)
            g_propagate_error(dest, error_);
        error_ = nullptr;
    }

  private:
    GError *error_ = nullptr;
};

// A g_free()d C string owned by one scope.
struct GCharPtr {
    gchar *p = nullptr;
    GCharPtr() = default;
    explicit GCharPtr(gchar *s) : p(s) {}
    GCharPtr(const GCharPtr &) = delete;
    GCharPtr &operator=(const GCharPtr &) = delete;
    ~GCharPtr() { g_free(p); }
};

} // namespace zelmar_sim

#endif
