// VARELKO: the "Livre de Bord" of a TUK BBS, from its weekly log.

#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>

#include "command_line.h"
#include "platform/files.h"
#include "console.h"
#include "platform/terminal.h"
#include "messages.h"
#include "run.h"
#include "screen_output.h"
#include "terminal_mirror.h"

namespace {

// One of the program's texts on fd, in the form of that output.
void write_text(int fd, std::string_view text) {
  vk::write_all_ignoring_errors(fd, platform::text_in(text, platform::text_form_of(fd)));
}

// Plain lines of the history's commands on fd: each field in the form of that output, the
// tabs between them (no field holds one) left tabs.
void write_plain(int fd, std::string_view text) {
  const platform::TextForm form = platform::text_form_of(fd);
  std::string out;
  for (std::size_t at = 0;;) {
    const std::size_t tab = text.find('\t', at);
    out += platform::text_in(text.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at), form);
    if (tab == std::string_view::npos) break;
    out += '\t';
    at = tab + 1;
  }
  vk::write_all_ignoring_errors(fd, out);
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard output must not stop the run (its write errors are dropped), nor
  // a file-size limit end it with a temporary file left (the write fails with EFBIG).
  platform::ignore_write_signals();
  const int args = argc > 0 ? argc - 1 : 0;
  const char* const* arg_list = argc > 0 ? argv + 1 : argv;
  const vk::Options options = vk::parse_command_line(args, arg_list);
  if (!options.usage_error.empty()) {
    // Nothing is read or written: what is wrong (one line, whatever the argument holds),
    // then how to write it.
    write_text(STDERR_FILENO, platform::error_line(options.usage_error) + std::string(vk::msg::usage));
    return vk::exit_usage;
  }
  if (options.help) {
    write_text(STDOUT_FILENO, vk::msg::usage);
    return 0;
  }
  if (options.version) {
    vk::write_all_ignoring_errors(STDOUT_FILENO, vk::msg::version);
    return 0;
  }
  if (options.mode != vk::Options::Mode::run) {
    // The history's own commands: plain lines, no screen, every diagnostic on standard
    // error (nothing else says it).
    std::string out, diagnostic, notes;
    const int status = vk::run_history_command(options, out, &diagnostic, &notes);
    write_plain(STDOUT_FILENO, out);
    if (!notes.empty()) write_text(STDERR_FILENO, notes);
    if (!diagnostic.empty()) write_text(STDERR_FILENO, platform::error_line(diagnostic));
    return status;
  }
  vk::Console console;
  // A terminal large enough is drawn on as the run goes; anything else gets the last
  // screen once, when the run ends.
  std::optional<vk::TerminalMirror> mirror;
  if (const std::optional<int> rows = vk::live_terminal_rows(STDOUT_FILENO)) {
    mirror.emplace(console, STDOUT_FILENO, platform::text_form(true), *rows);
    console.set_view(&*mirror);
  }
  std::string diagnostic, notes;
  const int status = vk::run_varelko(options, console, &diagnostic, &notes);
  if (mirror) {
    mirror->finish();
    console.set_view(nullptr);
  } else {
    vk::write_final_screen(console, STDOUT_FILENO);
  }
  // The files of the history left out are named on standard error only (each of its
  // lines made as error_line makes them).
  if (!notes.empty()) write_text(STDERR_FILENO, notes);
  // A run that ends on an error says why on standard error too, for whoever reads only
  // that (cron's mail, a redirected output); a terminal that shows both has it already.
  if (!diagnostic.empty() && !platform::same_terminal(STDOUT_FILENO, STDERR_FILENO)) {
    write_text(STDERR_FILENO, platform::error_line(diagnostic));
  }
  return status;
}
