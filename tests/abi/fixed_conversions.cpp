// The conversions' table, compiled as C++.
#include "fixed_conversions.c"
