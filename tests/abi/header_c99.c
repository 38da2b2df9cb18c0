/* Compiled as strict C99: the public header needs nothing else. */
#include "yxptz.h"

int header_c99_uses_types(void);

int header_c99_uses_types(void)
{
    YXPTZStatus status = {0};
    YXPTZLimits limits = {0};
    YXPTZFixed value = YX_PTZ_MOVEMENT_NO_VALUE;
    return (int)sizeof status + (int)sizeof limits + (value == 0x7FFFFFFF);
}
