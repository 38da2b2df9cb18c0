// What the allocation stub of the service tells its test.
#ifndef YXPTZ_ALLOC_ZELMAR_STUB_H
#define YXPTZ_ALLOC_ZELMAR_STUB_H

#include <cstddef>

namespace alloc_stub
{

// Records handed back so far (each one g_malloc block), and calls made.
std::size_t records_handed_out();
std::size_t calls();

} // namespace alloc_stub

#endif
