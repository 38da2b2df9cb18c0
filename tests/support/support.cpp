// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "support.h"

#include <mutex>

#include "zelmar_double.h"

namespace support
{
namespace
{

// Guards `logs`: capture() appends on whichever thread logs a message, while take_logs() empties
// the vector on the thread that runs the test.
std::mutex log_lock;
std::vector<LogEntry> logs;

// Becomes GLib's default log handler, so it gets the messages for which no more specific handler
// is installed. Entries are kept in the order in which the lock is won, which is what makes
// take_logs() oldest first.
void capture(const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer)
{
    // The package reader's debug notes on which file it read are not ours.
    if ((level & G_LOG_LEVEL_DEBUG) != 0 && g_strcmp0(domain, "yxpackage") == 0)
        return;
    std::lock_guard<std::mutex> guard(log_lock);
    // A NULL domain stays an empty optional instead of becoming "", so that expect_critical() can
    // tell a message without a domain from one with an empty name.
    std::optional<std::string> named;
    if (domain != nullptr)
        named = domain;
    logs.push_back({named, level, message != nullptr ? message : ""});
}

// Installs the capture before any test runs.
class CaptureEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { g_log_set_default_handler(capture, nullptr); }
};

// Registration happens during static initialisation, before RUN_ALL_TESTS() calls SetUp().
// GoogleTest takes ownership of the environment and deletes it, so nothing here may.
const auto *const environment = ::testing::AddGlobalTestEnvironment(new CaptureEnvironment);

} // namespace

std::vector<LogEntry> take_logs()
{
    std::lock_guard<std::mutex> guard(log_lock);
    std::vector<LogEntry> out;
    // The swap hands over the entries and leaves `logs` empty in one step under the lock, so a
    // message logged meanwhile lands in this batch or the next, never in both.
    out.swap(logs);
    return out;
}

void expect_critical(const char *function, const char *expression)
{
    const auto entries = take_logs();
    // ASSERT_EQ leaves this function when the count differs, which keeps entries[0] from being
    // read on an empty vector. The caller goes on running.
    ASSERT_EQ(entries.size(), 1u) << "expected one critical from " << function;
    EXPECT_TRUE(entries[0].level & G_LOG_LEVEL_CRITICAL);
    EXPECT_FALSE(entries[0].domain.has_value())
        << function << " logged in the domain \"" << entries[0].domain.value_or("") << "\"";
    EXPECT_EQ(entries[0].message,
              std::string(function) + ": assertion '" + expression + "' failed");
}

void expect_entry_critical(const char *function)
{
    expect_critical(function, "error == NULL || *error == NULL");
}

void ErrorSlot::preset()
{
    // An error already in the slot is freed first, as the assignment below would leak it. Code 42
    // is what the fault harnesses look for afterwards to see that the earlier error was left in
    // place.
    g_clear_error(&error_);
    error_ = g_error_new_literal(g_quark_from_static_string("earlier"), 42, "earlier error");
}

::testing::AssertionResult is_error(const GError *error, int code, const std::string &message)
{
    if (error == nullptr)
        return ::testing::AssertionFailure()
               << "no error set; expected code " << code << " \"" << message << "\"";
    // The domain is compared as well as the code, since a code number means something only within
    // its own domain.
    if (error->domain != yx_ptz_error_quark() || error->code != code || message != error->message)
        return ::testing::AssertionFailure()
               << "got " << g_quark_to_string(error->domain) << " code " << error->code << " \""
               << error->message << "\"; expected YXPTZError code " << code << " \"" << message
               << "\"";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult is_empty(const GError *error)
{
    if (error == nullptr)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "unexpected error code " << error->code << " \"" << error->message << "\"";
}

void destroy_singletons()
{
    // NULL for the error means that a failure to destroy, such as when no instance exists, is not
    // reported to the caller.
    yx_ptz_preset_handler_destroy(nullptr);
    yx_ptz_movement_handler_destroy(nullptr);
    yx_ptz_control_queue_destroy(nullptr);
}

void LibraryTest::SetUp()
{
    destroy_singletons();
    zelmar_double::reset();
    // Comes last, so that whatever the teardown of old singletons logged is dropped and the test
    // starts with an empty log.
    take_logs();
}

void LibraryTest::TearDown()
{
    // The log is read before the singletons are destroyed: only messages from the test itself fail
    // it, and those from the cleanup below are dropped by the next SetUp().
    for (const auto &entry : take_logs())
        ADD_FAILURE() << "unexpected GLib message: [" << entry.domain.value_or("no domain") << "] "
                      << entry.message;
    destroy_singletons();
    zelmar_double::reset();
}

} // namespace support
