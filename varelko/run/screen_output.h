#pragma once
// What VARELKO sends to standard output: the last screen when the run ends. A pipe or
// a file gets the console's code page 437 bytes unchanged; a terminal gets their glyphs.

#include "console.h"

namespace vk {

// Writes the final screen of console to file descriptor fd. Errors of the write (a
// closed pipe) are dropped: they change neither the run nor its exit status.
void write_final_screen(const Console& console, int fd);

// Writes all of bytes to fd, dropping any error.
void write_all_ignoring_errors(int fd, std::string_view bytes);

}  // namespace vk
