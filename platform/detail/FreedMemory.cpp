/*
 * Empties the pixel pool first, so that glibc's trim can also return those pages.
 */
#include "platform/detail/FreedMemory.h"

#include "platform/qt/PixelPool.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform::detail {

void ReturnFreedMemory() {
    gdi::EmptyPixelPool();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace platform::detail
