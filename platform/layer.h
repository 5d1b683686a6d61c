#pragma once
// What the parts of the file layer share (files.cpp, folder.cpp, terminal.cpp): the call
// count and its hooks, and the plain calls under them. Used by the file layer alone.

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/files.h"

namespace platform::layer {

// Counts one call and notes it in the trace; runs the action set for it; true when this
// is the call that must fail (errno is then set).
bool injected_failure(CallKind kind, int fd, const std::string& path = std::string());
// The same for a call on the file name of a folder shown as folder: the path noted in the
// trace, their join, is built only when the calls are recorded.
bool injected_failure(CallKind kind, int fd, const std::string& folder, const std::string& name);
// An open notes the descriptor it returned once it has it: in the last call recorded, or
// in the last call of that kind (an open that made other calls on its way).
void note_descriptor(int fd);
void note_descriptor_of(CallKind kind, int fd);
// Opens the regular file name of the folder dir_fd (AT_FDCWD: a path) for reading, never
// blocking, with extra open flags (O_NOFOLLOW); *status (when given) gets its status.
int open_regular_file(int dir_fd, const std::string& name, struct stat* status, int extra_flags);
// The exclusive lock of an open descriptor, without waiting.
int lock_fd(int fd);

}  // namespace platform::layer
