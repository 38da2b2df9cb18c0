// yxptz view: the command's handler; the server and the page are in view/.
#include <glib.h>

#include "commands.h"
#include "ops.h"
#include "render.h"
#include "view.h"

namespace yxptz
{
namespace
{

// The view is a user group of its own: where YX_PACKAGE_CONF names the
// package.conf of yxptz, the view takes yxptz-view.conf beside it. An
// application's own package.conf, without one beside it, is kept.
void use_view_package_conf()
{
    const gchar *conf = g_getenv("YX_PACKAGE_CONF");
    if (!conf || !*conf)
        return;
    g_autofree gchar *base = g_path_get_basename(conf);
    if (g_strcmp0(base, "package.conf") != 0)
        return;
    g_autofree gchar *dir = g_path_get_dirname(conf);
    g_autofree gchar *own = g_build_filename(dir, "yxptz-view.conf", nullptr);
    if (g_file_test(own, G_FILE_TEST_IS_REGULAR))
        g_setenv("YX_PACKAGE_CONF", own, TRUE);
}

} // namespace

int serve_view(Session &session, const Command &command, Output &out)
{
    // The view starts the library again under its own group.
    g_autoptr(GError) error = nullptr;
    if (!session.stop(&error))
        return out.fail("shut-down", error);
    use_view_package_conf();
    // The view reads the camera on its main loop: the virtual camera gives up
    // waiting for a lock another process holds after 0.3 s, not 5 s.
    g_setenv("ZELMAR_SIM_LOCK_TIMEOUT", "0.3", FALSE);
    view::ViewOptions options;
    options.bind = command.bind;
    options.port = static_cast<guint>(command.port);
    options.channel = command.channel;
    return view::run(options);
}

} // namespace yxptz
