// Compiled as C++: the public header's declarations have C linkage.
#include "yxptz.h"

static_assert(sizeof(YXPTZFixed) == 4);
static_assert(sizeof(YXPTZStatus) == 32);
static_assert(sizeof(YXPTZLimits) == 24);
static_assert(noexcept(yx_ptz_create(nullptr)));
static_assert(YX_PTZ_CHECK_VERSION(YX_PTZ_MAJOR_VERSION, YX_PTZ_MINOR_VERSION,
                                   YX_PTZ_MICRO_VERSION));
static_assert(!YX_PTZ_CHECK_VERSION(YX_PTZ_MAJOR_VERSION, YX_PTZ_MINOR_VERSION + 1, 0));

// g_autoptr compiles in C++ too.
int header_cxx_autoptr();
int header_cxx_autoptr()
{
    g_autoptr(YXPTZMovement) movement = nullptr;
    return movement == nullptr;
}
