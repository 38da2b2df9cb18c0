#include "run.h"

#include "commands.h"
#include "interrupt.h"
#include "library.h"
#include "output.h"
#include "package_conf.h"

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

int run(const CommandSpec &spec, const Command &command, Output &out)
{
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

int report_usage(const std::string &message, bool json)
{
    Output out(json);
    const int status = out.usage(message);
    out.finish();
    return status;
}

} // namespace yxptz
