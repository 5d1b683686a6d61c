#pragma once
// What VARELKO sends to standard output and standard error. Its texts are code page 437
// bytes; they reach the user in the locale's form: under a UTF-8 locale every byte as its
// glyph in UTF-8, on a terminal, a pipe or a file alike; under any other locale a
// terminal gets printable ASCII with "?" for the rest, and a pipe or a file the bytes
// unchanged. Only the program's own line ends stay controls.

#include <string>

#include "console.h"
#include "platform/files.h"

namespace vk {

// Writes the final screen of console to file descriptor fd. Errors of the write (a
// closed pipe) are dropped: they change neither the run nor its exit status.
void write_final_screen(const Console& console, int fd);

// The form in which one of the program's own texts (its line feeds line ends) reaches fd.
std::string text_for(int fd, std::string_view text);

// The form in which the line for standard error (its one line feed at its end) reaches
// fd. The names it quotes come from the data: a control byte among them shows as its
// glyph, or as "?" where no glyph is shown, so the line stays one line whatever they hold.
std::string diagnostic_for(int fd, std::string_view line);

// Writes all of bytes to fd, dropping any error.
using platform::write_all_ignoring_errors;

}  // namespace vk
