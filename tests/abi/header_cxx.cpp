// Compiled as C++: the public header's declarations have C linkage.
#include "yxptz.h"

static_assert(sizeof(YXPTZFixed) == 4);
static_assert(sizeof(YXPTZStatus) == 32);
static_assert(sizeof(YXPTZLimits) == 24);
static_assert(noexcept(yx_ptz_create(nullptr)));
