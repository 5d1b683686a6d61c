// VARELKO: the "Livre de Bord" of a TUK BBS, from its weekly log.

#include <csignal>
#include <unistd.h>

#include <optional>
#include <string>

#include "console.h"
#include "glyphs.h"
#include "messages.h"
#include "run.h"
#include "screen_output.h"
#include "terminal_mirror.h"

int main(int argc, char** argv) {
  // A closed standard output must not stop the run: its write errors are dropped.
  std::signal(SIGPIPE, SIG_IGN);
  const int args = argc > 0 ? argc - 1 : 0;
  const char* const* arg_list = argc > 0 ? argv + 1 : argv;
  // Help and version are asked for in place of the log name, after any option.
  const vk::Options options = vk::leading_options(args, arg_list);
  const std::string first = vk::first_argument(args - options.used, arg_list + options.used);
  if (first == "-h" || first == "--help" || first == "/?") {
    // Shown as the screen is: code page 437 bytes, their glyphs on a terminal.
    std::string usage(vk::msg::usage);
    if (::isatty(STDOUT_FILENO) != 0) {
      usage.clear();
      vk::append_text_for_terminal(usage, vk::msg::usage, vk::locale_is_utf8());
    }
    vk::write_all_ignoring_errors(STDOUT_FILENO, usage);
    return 0;
  }
  if (first == "--version") {
    vk::write_all_ignoring_errors(STDOUT_FILENO, vk::msg::version);
    return 0;
  }
  vk::Console console;
  // A terminal large enough is drawn on as the run goes; anything else gets the last
  // screen once, when the run ends.
  std::optional<vk::TerminalMirror> mirror;
  if (const std::optional<int> rows = vk::live_terminal_rows(STDOUT_FILENO)) {
    mirror.emplace(console, STDOUT_FILENO, vk::locale_is_utf8(), *rows);
    console.set_view(&*mirror);
  }
  const int status = vk::run_varelko(args, arg_list, console);
  if (mirror) {
    mirror->finish();
    console.set_view(nullptr);
  } else {
    vk::write_final_screen(console, STDOUT_FILENO);
  }
  return status;
}
