// Memory the program freed, handed back to the system.
#pragma once

namespace platform::detail {

// After a window let go of a large part (its native window, a print preview's pages): the
// pictures kept for the next paints are freed, and the C library, which keeps freed memory for
// later allocations and returns on its own only what lies at the top of its heap, returns every
// free page.
void ReturnFreedMemory();

}  // namespace platform::detail
