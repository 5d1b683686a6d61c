// VARELKO: the "Livre de Bord" of a TUK BBS, from its weekly log.

#include <csignal>
#include <unistd.h>

#include <string>

#include "console.h"
#include "messages.h"
#include "run.h"
#include "screen_output.h"

int main(int argc, char** argv) {
  // A closed standard output must not stop the run: its write errors are dropped.
  std::signal(SIGPIPE, SIG_IGN);
  const int args = argc > 0 ? argc - 1 : 0;
  const char* const* arg_list = argc > 0 ? argv + 1 : argv;
  const std::string first = vk::first_argument(args, arg_list);
  if (first == "-h" || first == "--help" || first == "/?") {
    vk::write_all_ignoring_errors(STDOUT_FILENO, vk::msg::usage);
    return 0;
  }
  if (first == "--version") {
    vk::write_all_ignoring_errors(STDOUT_FILENO, vk::msg::version);
    return 0;
  }
  vk::Console console;
  const int status = vk::run_varelko(args, arg_list, console);
  vk::write_final_screen(console, STDOUT_FILENO);
  return status;
}
