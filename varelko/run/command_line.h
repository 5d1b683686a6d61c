#pragma once
// VARELKO's command line, read by the convention both programs share
// (platform/options.h): options anywhere until "--", the log name the first argument
// that is no option.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

// The years --year takes.
inline constexpr int first_year = 1980;
inline constexpr int last_year = 2099;

struct Options {
  bool html = false;  // --html: LOG.html beside the reports
  bool json = false;  // --json: LOG.json beside the reports
  // --history DIR: the weeks' archive, kept in DIR (it asks for LOG.html and LOG.json
  // too). With no log name the run only rebuilds the archive's index.
  std::optional<std::string> history_dir;
  // --year YYYY: the year of the log's last day, for a log whose modification time
  // does not tell it (copied without its date). Unused without a log name.
  std::optional<int> year;
  // --import: every log named stored in the history, nothing written outside it; --list:
  // the history's stored files, one line each; --remove YYYY-MM-DD: that week taken out.
  // Each needs --history, and none goes with another.
  enum class Mode { run, import, list, remove };
  Mode mode = Mode::run;
  std::string remove_date;  // "YYYY-MM-DD", with --remove
  // With --import, every argument that is no option, in their order, as typed less their
  // blanks.
  std::vector<std::string> log_words;
  bool help = false;     // -h, --help or /?
  bool version = false;  // --version
  // The first argument that is not an option, as typed less its blanks; empty when none.
  std::string log_word;
  // A command line that cannot be run: the line that says why (code page 437, without
  // its line end), the usage text following it. Empty when the line is sound.
  std::string usage_error;
};

Options parse_command_line(int argc, const char* const* argv);

// The log name of a word of the command line, normalised: its file-name part (after
// the last "/") cut to 79 characters and three characters after its first full stop,
// a-z upper-cased; the directory part stays as typed.
std::string normalise_log_name(std::string_view word);

}  // namespace vk
