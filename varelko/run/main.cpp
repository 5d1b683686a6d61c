// VARELKO: the "Livre de Bord" of a TUK BBS, from its weekly log.

#include <csignal>
#include <unistd.h>

#include <optional>
#include <string>

#include "command_line.h"
#include "console.h"
#include "platform/terminal.h"
#include "messages.h"
#include "run.h"
#include "screen_output.h"
#include "terminal_mirror.h"

int main(int argc, char** argv) {
  // A closed standard output must not stop the run: its write errors are dropped.
  std::signal(SIGPIPE, SIG_IGN);
  const int args = argc > 0 ? argc - 1 : 0;
  const char* const* arg_list = argc > 0 ? argv + 1 : argv;
  const vk::Options options = vk::parse_command_line(args, arg_list);
  if (!options.usage_error.empty()) {
    // Nothing is read or written: what is wrong (one line, whatever the argument holds),
    // then how to write it.
    std::string text = platform::error_line(options.usage_error);
    text += vk::msg::usage;
    vk::write_all_ignoring_errors(STDERR_FILENO, platform::text_in(text, platform::text_form_of(STDERR_FILENO)));
    return vk::exit_usage;
  }
  if (options.help) {
    vk::write_all_ignoring_errors(STDOUT_FILENO, platform::text_in(vk::msg::usage, platform::text_form_of(STDOUT_FILENO)));
    return 0;
  }
  if (options.version) {
    vk::write_all_ignoring_errors(STDOUT_FILENO, vk::msg::version);
    return 0;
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
  if (!notes.empty()) {
    vk::write_all_ignoring_errors(STDERR_FILENO, platform::text_in(notes, platform::text_form_of(STDERR_FILENO)));
  }
  // A run that ends on an error says why on standard error too, for whoever reads only
  // that (cron's mail, a redirected output); a terminal that shows both has it already.
  if (!diagnostic.empty() && !platform::same_terminal(STDOUT_FILENO, STDERR_FILENO)) {
    vk::write_all_ignoring_errors(STDERR_FILENO, platform::text_in(platform::error_line(diagnostic),
                                                                   platform::text_form_of(STDERR_FILENO)));
  }
  return status;
}
