#pragma once
// The terminal: whether a descriptor is one, its window, the operator's typed answer, and
// the form in which the programs' code page 437 texts reach an output. These calls are
// counted, recorded and made to fail by the file layer's test hooks as its own are; a
// failure leaves the run as it would be without a terminal (no terminal, no window, the
// end of the answer).
//
// The form: under a UTF-8 locale (locale_is_utf8) every byte goes as its code page 437
// glyph in UTF-8, to a terminal, a pipe or a file alike; under any other locale a
// terminal gets printable ASCII with "?" for every other byte, and a pipe or a file the
// bytes unchanged. In the glyph forms only the program's own line ends (and carriage
// returns) stay controls: a control byte of the data never acts on a terminal.

#include <optional>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace platform {

// Whether fd is a terminal.
bool is_terminal(int fd);

struct WindowSize {
  int columns = 0;
  int rows = 0;
};
// The window the terminal on fd reports; none for anything else, or a terminal with no size.
std::optional<WindowSize> window_size(int fd);

// Drops what was typed on the terminal fd and not yet read (the rest of an answer's line,
// which the shell would otherwise run once the program ends). Nothing is lost if it fails.
void discard_typed_input(int fd);

// One byte of the operator's answer from fd, waiting for it; false at the end of the
// input, or when the read fails, which must not bring the question back for ever.
bool read_answer(int fd, char& c);

// Whether descriptors a and b are the same terminal, so that what is written on one is
// seen on the other already (standard output and standard error of an interactive run).
bool same_terminal(int a, int b);

enum class TextForm {
  bytes,  // the code page 437 bytes unchanged
  utf8,   // each byte as its glyph in UTF-8
  ascii,  // printable ASCII, "?" for every other byte
};

// The form of an output under the locale, by whether it is a terminal.
TextForm text_form(bool terminal);
// The form of what is written to fd.
TextForm text_form_of(int fd);

// Appends bytes of the data (cells of a screen, a name) to out in form: in the glyph
// forms every byte, a control byte too, shows as a character.
void append_cells(std::string& out, std::string_view bytes, TextForm form);

// Appends one of the program's own texts to out in form: its line feeds and carriage
// returns stay line ends, every other byte goes as append_cells sends it.
void append_text(std::string& out, std::string_view text, TextForm form);
std::string text_in(std::string_view text, TextForm form);

// The line for standard error made of line (less the line feed at its end, if it has
// one): each control byte (below 0x20, and 0x7F) of the names and texts it quotes shown
// as "?", so that nothing they hold can end the line early or act on a terminal, under
// every locale; then one line feed. It is then written in the form of standard error.
std::string error_line(std::string_view line);

// The line a program writes on standard error when it stops or refuses: "program : ",
// the file and " : " when one is concerned, then the cause, made by error_line (each
// control byte shown as "?", one line feed).
std::string diagnostic(std::string_view program, std::string_view file, std::string_view cause);

}  // namespace platform
