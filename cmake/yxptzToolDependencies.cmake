# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# What the web view of the yxptz command needs beyond GLib, looked up before
# tools/yxptz is added, so that a machine without it stops the configuration
# with one message naming every missing piece and the Debian package that
# provides it. The command without its view (-DYXPTZ_BUILD_VIEW=OFF), the
# library and the stand-ins (-DYXPTZ_BUILD_TOOLS=OFF) need none of it.
#
# The pkg-config modules are looked up as tools/yxptz/view looks them up
# (same prefixes, imported targets), so that its own checks find them done.
if(NOT YXPTZ_BUILD_VIEW)
  return()
endif()
set(yxptz_view_modules
  MHD libmicrohttpd libmicrohttpd-dev
  GIO_UNIX gio-unix-2.0 libglib2.0-dev)
set(yxptz_view_missing "")
while(yxptz_view_modules)
  list(POP_FRONT yxptz_view_modules yxptz_prefix yxptz_module yxptz_package)
  pkg_check_modules(${yxptz_prefix} QUIET IMPORTED_TARGET ${yxptz_module})
  if(NOT ${yxptz_prefix}_FOUND)
    string(APPEND yxptz_view_missing "\n  ${yxptz_module} (Debian package ${yxptz_package})")
  endif()
endwhile()
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources)
if(NOT GLIB_COMPILE_RESOURCES)
  string(APPEND yxptz_view_missing "\n  glib-compile-resources (Debian package libglib2.0-dev-bin)")
endif()
if(yxptz_view_missing)
  message(FATAL_ERROR "yxptz view (YXPTZ_BUILD_VIEW) needs what this machine lacks:"
          "${yxptz_view_missing}\n"
          "Install it (scripts/setup.sh build does), or configure with -DYXPTZ_BUILD_VIEW=OFF "
          "for the yxptz command without its view, or with -DYXPTZ_BUILD_TOOLS=OFF for the "
          "library and the stand-ins alone, with GLib only.")
endif()
