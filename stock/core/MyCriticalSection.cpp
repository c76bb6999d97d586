#include "core/MyCriticalSection.h"

// Lock and Unlock are inline: every store takes this lock several times per pushed quote.
