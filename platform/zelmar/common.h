// What every part of the virtual camera shares: its error domain, strict
// number parsing and printf-style formatting into std::string.
#ifndef ZELMAR_SIM_COMMON_H
#define ZELMAR_SIM_COMMON_H

#include <cerrno>
#include <string>

#include <glib.h>
#include <unistd.h>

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

// An open file descriptor owned by one scope (GLib 2.74 has no g_autofd).
// Closing keeps errno, so a failure's errno survives the scope's end.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd()
    {
        if (fd < 0)
            return;
        const int saved = errno;
        close(fd);
        errno = saved;
    }
};

} // namespace zelmar_sim

#endif
