// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// Which package.conf the library reads for a command, set before start-up.
#ifndef YXPTZ_CLI_PACKAGE_CONF_H
#define YXPTZ_CLI_PACKAGE_CONF_H

namespace yxptz
{

// Points YX_PACKAGE_CONF at the command's own file, named name
// ("package.conf", or "yxptz-view.conf" for the view, a user group of its
// own). When YX_PACKAGE_CONF names a package.conf, the file name beside it
// takes its place where there is one (an application's own package.conf
// without one is kept). When it is unset, the file is looked for in the
// data folder of the prefix the command is installed in, found from its own
// binary so that a moved prefix still works, then beside the binary (a
// build tree); each place falls back to its package.conf.
void choose_package_conf(const char *name);

} // namespace yxptz

#endif
