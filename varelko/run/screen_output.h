#pragma once
// What VARELKO sends to standard output and standard error: its texts are code page 437
// bytes, which reach the user in the form the locale and the output ask for
// (platform/terminal.h).

#include <string>

#include "console.h"
#include "platform/files.h"
#include "platform/terminal.h"

namespace vk {

// Writes the final screen of console to file descriptor fd. Errors of the write (a
// closed pipe) are dropped: they change neither the run nor its exit status.
void write_final_screen(const Console& console, int fd);

// Writes all of bytes to fd, dropping any error.
using platform::write_all_ignoring_errors;

}  // namespace vk
