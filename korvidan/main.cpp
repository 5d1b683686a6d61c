// KORVIDAN: maintenance of the TUK BBS user file INF.SYS into INF.NEW.

#include "korvidan.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  // A closed standard output must not stop the run (its write errors are dropped), nor
  // a file-size limit end it with a temporary file left (the write fails with EFBIG).
  platform::ignore_write_signals();
  return kv::korvidan_main(argc, argv, kv::Settings{});
}
