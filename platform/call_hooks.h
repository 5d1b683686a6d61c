#pragma once
// The test hooks' side of the layer's calls outside files.cpp (the terminal's): each such
// call is counted and recorded with the file calls, and can be made to fail or be
// preceded by an action, as they can (see the test hooks of files.h).

#include "platform/files.h"

namespace platform {

// Counts one call of kind on fd; true (errno set) when it is the one that must fail.
bool call_fails(CallKind kind, int fd);

}  // namespace platform
