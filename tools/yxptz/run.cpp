// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "run.h"

#include "commands.h"
#include "interrupt.h"
#include "library.h"
#include "output.h"
#include "package_conf.h"
#include "sim_clock.h"

namespace yxptz
{
namespace
{

using Handler = int (*)(Session &session, const Command &command, Output &out);

// The handler of each row of the command table, in the order of the rows.
constexpr Handler HANDLERS[] = {
#define YXPTZ_COMMAND(id, word, action_word, positional, options, check, library, conf, handler,   \
                      brief, summary)                                                              \
    handler,
#include "table.def"
#undef YXPTZ_COMMAND
};

// What of a command waits for the camera in real time, or nullptr.
const char *real_time_wait(const Command &command)
{
    if (command.action == Action::demo)
        return "demo";
    if (command.action == Action::wait)
        return "wait";
    if (command.action == Action::move_continuous && command.duration_ms >= 0)
        return "move cont --for";
    return command.wait ? "--wait" : nullptr;
}

int run(const CommandSpec &spec, const Command &command, Output &out)
{
    // A camera whose clock is manual moves only when it is advanced, so such
    // a wait would never end: refused before anything is sent.
    if (const char *what = real_time_wait(command); what && camera_clock_is_manual())
        return out.usage(std::string(what) +
                         ": the camera's clock is manual and stands still until it is advanced: "
                         "advance it with 'yxptz sim advance SECONDS' instead of waiting");
    const Handler handler = HANDLERS[static_cast<std::size_t>(command.action)];
    Session session;
    if (spec.library == Library::none)
        return handler(session, command, out);
    g_autoptr(GError) error = nullptr;
    if (!session.start(&error))
        return out.fail("start-up", error);
    const int status = handler(session, command, out);
    g_clear_error(&error);
    if (!session.stop(&error) && status == EXIT_OK)
        return out.fail("shut-down", error);
    return status;
}

} // namespace

int run_command(const Command &command)
{
    const CommandSpec &spec = spec_of(command.action);
    choose_package_conf(spec.package_conf);
    catch_interrupts();
    Output out(command.json);
    const int status = run(spec, command, out);
    out.finish();
    return status;
}

int report_usage(const std::string &message, const std::string &hint, bool json)
{
    Output out(json);
    const int status = out.usage(message, hint);
    out.finish();
    return status;
}

} // namespace yxptz
