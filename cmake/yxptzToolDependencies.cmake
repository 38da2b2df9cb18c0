# What the yxptz command and its web view need beyond GLib, looked up before
# tools/yxptz is added, so that a machine without it stops the configuration
# with one message naming every missing piece and the Debian package that
# provides it. The library and the stand-ins need none of it
# (-DYXPTZ_BUILD_TOOLS=OFF).
#
# The pkg-config modules are looked up as tools/yxptz/view looks them up
# (same prefixes, imported targets), so that its own checks find them done.
set(yxptz_tool_modules
  SOUP libsoup-3.0 libsoup-3.0-dev
  JSON_GLIB json-glib-1.0 libjson-glib-dev
  GIO_UNIX gio-unix-2.0 libglib2.0-dev)
set(yxptz_tools_missing "")
while(yxptz_tool_modules)
  list(POP_FRONT yxptz_tool_modules yxptz_prefix yxptz_module yxptz_package)
  pkg_check_modules(${yxptz_prefix} QUIET IMPORTED_TARGET ${yxptz_module})
  if(NOT ${yxptz_prefix}_FOUND)
    string(APPEND yxptz_tools_missing "\n  ${yxptz_module} (Debian package ${yxptz_package})")
  endif()
endwhile()
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources)
if(NOT GLIB_COMPILE_RESOURCES)
  string(APPEND yxptz_tools_missing "\n  glib-compile-resources (Debian package libglib2.0-dev-bin)")
endif()
if(yxptz_tools_missing)
  message(FATAL_ERROR "The yxptz command and its web view (YXPTZ_BUILD_TOOLS) need what this "
          "machine lacks:${yxptz_tools_missing}\n"
          "Install it (scripts/setup.sh build does), or configure with -DYXPTZ_BUILD_TOOLS=OFF "
          "to build the library and the stand-ins with GLib alone.")
endif()
