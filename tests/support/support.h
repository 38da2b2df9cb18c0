// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Shared test support: capture of GLib log messages, an owned error slot,
// error assertions and the fixture that resets the library and the service.
#ifndef YXPTZ_TEST_SUPPORT_H
#define YXPTZ_TEST_SUPPORT_H

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "yxptz.h"

namespace support
{

// The message of a service call that failed without an error of its own.
inline constexpr char SERVICE_FAILED_SILENTLY[] = "The PTZ service failed without giving a reason";

struct LogEntry {
    std::optional<std::string> domain; // nothing: logged with no domain (NULL)
    GLogLevelFlags level;
    std::string message;
};

// Every GLib message logged since the last take(), oldest first.
std::vector<LogEntry> take_logs();

// Takes the logged messages and expects exactly one: GLib's critical
// "function: assertion 'expression' failed", with no log domain, as an
// application's g_test_expect_message (NULL, G_LOG_LEVEL_CRITICAL, …) sees it.
void expect_critical(const char *function, const char *expression);

// expect_critical() for the entry check of `function`.
void expect_entry_critical(const char *function);

// A GError * owned by the test.
class ErrorSlot
{
  public:
    ErrorSlot() = default;
    ErrorSlot(const ErrorSlot &) = delete;
    ErrorSlot &operator=(const ErrorSlot &) = delete;
    ~ErrorSlot() { g_clear_error(&error_); }

    GError **out() { return &error_; }
    GError *get() const { return error_; }
    void clear() { g_clear_error(&error_); }
    // Puts an unrelated error in the slot, for the entry check.
    void preset();

  private:
    GError *error_ = nullptr;
};

// Expects a YXPTZError with this code and message.
::testing::AssertionResult is_error(const GError *error, int code, const std::string &message);
::testing::AssertionResult is_empty(const GError *error);

// Resets the service double and destroys whatever singletons a test left.
// Fails the test on any GLib message that the test did not take.
class LibraryTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
};

// Destroys the three singletons, ignoring what they say.
void destroy_singletons();

} // namespace support

#define EXPECT_YX_ERROR(slot, code, message)                                                       \
    EXPECT_TRUE(::support::is_error((slot).get(), (code), (message)))
#define EXPECT_NO_YX_ERROR(slot) EXPECT_TRUE(::support::is_empty((slot).get()))

#endif
