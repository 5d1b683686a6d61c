// KORVIDAN: maintenance of the TUK BBS user file INF.SYS into INF.NEW.

#include <csignal>

#include "korvidan.h"

int main(int argc, char** argv) {
  // A closed standard output must not stop the run: its write errors are dropped.
  std::signal(SIGPIPE, SIG_IGN);
  return kv::korvidan_main(argc, argv, kv::Settings{});
}
