/*
 * Wraps the system calls made on a terminal descriptor and turns code page 437 bytes into what an
 * output can show. The wrappers ask injected_failure first (same_terminal through is_terminal), so
 * a test can force the failure result without the real call. For output, text_form_of picks a form
 * from the locale and the descriptor; in the glyph forms append_text then hands the stretches
 * between line ends to append_cells.
 */
#include "platform/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/layer.h"
#include "platform/cp437.h"

namespace platform {

using layer::injected_failure;

bool is_terminal(int fd) {
  if (injected_failure(CallKind::is_terminal, fd)) return false;
  return ::isatty(fd) != 0;
}

std::optional<WindowSize> window_size(int fd) {
  if (injected_failure(CallKind::window_size, fd)) return std::nullopt;
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return std::nullopt;
  return WindowSize{size.ws_col, size.ws_row};
}

void discard_typed_input(int fd) {
  if (injected_failure(CallKind::discard_input, fd)) return;
  ::tcflush(fd, TCIFLUSH);
}

bool read_answer(int fd, char& c) {
  if (injected_failure(CallKind::read_answer, fd)) return false;
  for (;;) {
    const ssize_t got = ::read(fd, &c, 1);
    if (got == 1) return true;
    if (got == 0) return false;
    if (errno == EINTR) continue;
    // An input left non-blocking by whoever shares it: the answer is waited for.
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd p{fd, POLLIN, 0};
      // Waits without limit; a poll cut short by a signal is no failure, the read is simply tried
      // again.
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) return false;
      continue;
    }
    return false;
  }
}

bool same_terminal(int a, int b) {
  if (!is_terminal(a) || !is_terminal(b)) return false;
  struct stat sa {};
  struct stat sb {};
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  // Both descriptors must lead to the same device node: same device number, file system and inode.
  return sa.st_rdev == sb.st_rdev && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

TextForm text_form(bool terminal) {
  if (locale_is_utf8()) return TextForm::utf8;
  return terminal ? TextForm::ascii : TextForm::bytes;
}

TextForm text_form_of(int fd) { return text_form(is_terminal(fd)); }

void append_cells(std::string& out, std::string_view bytes, TextForm form) {
  switch (form) {
    case TextForm::bytes:
      out.append(bytes);
      return;
    case TextForm::utf8:
      for (char c : bytes) out.append(cp437_glyph(static_cast<unsigned char>(c)));
      return;
    case TextForm::ascii:
      for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.push_back(b >= 0x20 && b < 0x7F ? c : '?');
      }
      return;
  }
}

void append_text(std::string& out, std::string_view text, TextForm form) {
  if (form == TextForm::bytes) {
    out.append(text);
    return;
  }
  while (!text.empty()) {
    // With "ab\r\ncd", "ab" is converted, "\r" copied, an empty stretch converted, "\n" copied;
    // then nothing is found and "cd" goes whole.
    const std::size_t end = text.find_first_of("\n\r");
    append_cells(out, text.substr(0, end), form);
    if (end == std::string_view::npos) return;
    out.push_back(text[end]);
    text.remove_prefix(end + 1);
  }
}

std::string text_in(std::string_view text, TextForm form) {
  std::string out;
  append_text(out, text, form);
  return out;
}

std::string error_line(std::string_view line) {
  // Only one line feed is dropped: "a\n\n" gives "a?\n". The final one is added after the
  // cleaning, which would replace it too.
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  std::string out = without_controls(line);
  out.push_back('\n');
  return out;
}

std::string diagnostic(std::string_view program, std::string_view file, std::string_view cause) {
  std::string line(program);
  line += " : ";
  if (!file.empty()) {
    line += file;
    line += " : ";
  }
  line += cause;
  return error_line(line);
}

}  // namespace platform
