/*
 * Turns the arguments into an Options record, and separately a log word into a normalised file
 * name. The parser neither throws nor exits: it keeps the first mistake in usage_error and reads
 * on, and main tests that text before anything else. The log word is stored without being
 * normalised.
 */
#include "command_line.h"

#include "messages.h"

namespace vk {
namespace {

// Without the cast, bytes above 127 would be negative where char is signed, and accented letters
// would be trimmed as blanks.
bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32; }

// An argument less its leading and trailing bytes of code 32 or less: the word typed.
std::string_view word_of(const char* arg) {
  const std::string_view a(arg != nullptr ? arg : "");
  std::size_t start = 0;
  while (start < a.size() && is_blank(a[start])) ++start;
  std::size_t end = a.size();
  while (end > start && is_blank(a[end - 1])) --end;
  return a.substr(start, end - start);
}

}  // namespace

Options parse_command_line(int argc, const char* const* argv) {
  Options o;
  bool options_end = false;
  bool log_found = false;
  for (int i = 0; i < argc; ++i) {
    const std::string_view word = word_of(argv[i]);
    if (word.empty()) continue;
    // Only "/?" is an option among words starting with "/", so an absolute path can be the log
    // name. A lone "-" is an unknown option.
    const bool option = !options_end && (word[0] == '-' || word == "/?");
    if (!option) {
      // Further words are ignored, as they always were.
      if (!log_found) o.log_word = std::string(word);
      log_found = true;
      continue;
    }
    if (word == "--") {
      options_end = true;
    } else if (word == "--html") {
      o.html = true;
    } else if (word == "--json") {
      o.json = true;
    } else if (word == "--history") {
      const std::string_view dir = i + 1 < argc ? word_of(argv[i + 1]) : std::string_view();
      if (dir.empty()) {
        if (o.usage_error.empty()) o.usage_error = std::string(msg::usage_no_history_dir);
        continue;
      }
      // Steps over DIR, which would otherwise be read again as the log name.
      ++i;
      o.history_dir = std::string(dir);
      o.html = o.json = true;
    } else if (word == "-h" || word == "--help" || word == "/?") {
      o.help = true;
    } else if (word == "--version") {
      o.version = true;
    } else if (o.usage_error.empty()) {
      o.usage_error = std::string(msg::usage_unknown_start) + std::string(word) + std::string(msg::usage_unknown_end);
    }
  }
  return o;
}

std::string normalise_log_name(std::string_view word) {
  const std::string_view::size_type slash = word.rfind('/');
  const std::string dir(slash == std::string_view::npos ? std::string_view() : word.substr(0, slash + 1));
  std::string name(slash == std::string_view::npos ? word : word.substr(slash + 1));
  if (name.size() > 79) name.resize(79);
  const std::string::size_type dot = name.find('.');
  // Keeps the full stop and three characters: in "logs/tuklog.1234" the stop is at 6, so the name
  // is cut to 10 and the result is "logs/TUKLOG.123".
  if (dot != std::string::npos && name.size() > dot + 4) name.resize(dot + 4);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return dir + name;
}

}  // namespace vk
