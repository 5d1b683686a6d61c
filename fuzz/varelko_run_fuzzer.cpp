// The whole VARELKO run on one input, in a fresh directory: the input up to its first
// byte 0x1E is LOGTUK.CNF and the rest the log (with no 0x1E the whole input is the log,
// read with a sound configuration). After the run: the exit status is 0, 1 or that of
// an input/output failure, with the matching last screen; a complete run has written
// one report per port pass and LOG.T, and nothing else; every report line holds at most
// 79 characters and ends with CR LF.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "common/types.h"
#include "fuzz_support.h"
#include "run/console.h"
#include "run/run.h"
#include "run/screen_output.h"

namespace {

constexpr char separator = '\x1e';
constexpr std::string_view sound_config = "Q9BBS Livre de bord\r\nConsole,Clavier\r\nVHF,144.650 MHz\r\n***\r\nOUI\r\n";
constexpr std::string_view log_file = "TUKLOG.12";

bool contains(std::string_view hay, std::string_view needle) {
  return hay.find(needle) != std::string_view::npos;
}

// Counts the bells the run rings; nothing else of the console is looked at here.
struct BellCount : vk::ConsoleView {
  int rung = 0;
  void on_clear() override {}
  void on_go_to(int, int) override {}
  void on_clear_to_eol() override {}
  void on_text(std::string_view) override {}
  void on_end_line() override {}
  void on_scroll() override {}
  void on_bell() override { ++rung; }
};

// Every line at most 79 characters, each ended by CR LF, the last one included.
void check_report(const std::string& name, const std::string& bytes) {
  FUZZ_CHECK(!bytes.empty(), name);
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", at);
    FUZZ_CHECK(end != std::string::npos, name + ": last line without CR LF");
    FUZZ_CHECK(end - at <= 79, name + ": " + bytes.substr(at, end - at));
    at = end + 2;
  }
}

// The ports seen, as row 4 of the screen tells them ("  Nombre de ports : n").
int ports_shown(std::string_view screen) {
  constexpr std::string_view label = "  Nombre de ports : ";
  const std::size_t at = screen.find(label);
  FUZZ_CHECK(at != std::string_view::npos, screen);
  int n = 0;
  for (std::size_t i = at + label.size(); i < screen.size() && screen[i] >= '0' && screen[i] <= '9'; ++i)
    n = n * 10 + (screen[i] - '0');
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find(separator);
  const std::string_view config = split == std::string_view::npos ? sound_config : input.substr(0, split);
  const std::string_view log = split == std::string_view::npos ? input : input.substr(split + 1);

  fuzz::ScratchDir dir("vk-fuzz-run");
  fuzz::write_file("LOGTUK.CNF", config);
  fuzz::write_file(std::string(log_file), log);

  vk::Console console;
  BellCount bells;
  console.set_view(&bells);
  const char* const argv[] = {"tuklog.12"};
  const int status = vk::run_varelko(1, argv, console);
  console.set_view(nullptr);
  const std::string screen = console.final_screen();

  // The last screen is always there: at most 25 rows of at most 80 cells, each row
  // ended by a line feed (a line feed of the data is a cell like any byte).
  FUZZ_CHECK(!screen.empty());
  FUZZ_CHECK(screen.back() == '\n', screen);
  FUZZ_CHECK(screen.size() <= static_cast<std::size_t>(vk::Console::rows * (vk::Console::columns + 1)), screen);
  {
    const int null_fd = ::open("/dev/null", O_WRONLY);
    vk::write_final_screen(console, null_fd);
    ::close(null_fd);
  }

  std::set<std::string> expected{"LOGTUK.CNF", std::string(log_file)};
  if (status == 0) {
    FUZZ_CHECK(contains(screen, " C est fini."), screen);
    FUZZ_CHECK(bells.rung > 0);
    const int ports = ports_shown(screen);
    FUZZ_CHECK(ports >= 1 && ports <= vk::max_port + 1, screen);
    for (int p = 0; p < ports; ++p) expected.insert("LOG." + std::string(1, vk::port_alphabet[static_cast<std::size_t>(p)]));
    expected.insert("LOG.T");
  } else if (status == 1) {
    // The last screen drops the blanks that end its rows.
    FUZZ_CHECK(contains(screen, " Programme arr\x88t\x82."), screen);
    FUZZ_CHECK(contains(screen, " Modifiez ce qui ne vas pas."), screen);
  } else {
    // An input/output failure: its own status, named on the screen.
    FUZZ_CHECK(status >= 2 && status <= 125, screen);
    FUZZ_CHECK(contains(screen, " Erreur d entree/sortie "), screen);
  }

  std::set<std::string> found;
  for (const std::string& name : fuzz::entries(dir.path())) found.insert(name);
  if (status >= 2) {
    // Reports closed before the failure stay; nothing else may appear.
    for (const std::string& name : found)
      FUZZ_CHECK(expected.count(name) == 1 || name.rfind("LOG.", 0) == 0, name);
  } else {
    FUZZ_CHECK(found == expected, screen);
  }
  // A report cut short by an input/output failure stays as far as it got: only a
  // complete run promises whole lines.
  if (status != 0) return 0;
  for (const std::string& name : found) {
    if (name.rfind("LOG.", 0) != 0) continue;
    std::string bytes;
    FUZZ_CHECK(fuzz::read_file(name, bytes), name);
    check_report(name, bytes);
  }
  return 0;
}
