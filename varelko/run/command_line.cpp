#include "command_line.h"

#include "common/calendar.h"
#include "messages.h"
#include "platform/options.h"
#include "platform/terminal.h"

namespace vk {
namespace {

enum : int {
  html_option = 256, json_option, history_option, year_option, version_option, import_option, list_option,
  remove_option
};

const std::vector<platform::OptionSpec> options = {
    {"html", false, html_option},          {"json", false, json_option},
    {"history", true, history_option},     {"year", true, year_option},
    {"help", false, platform::help_option}, {"version", false, version_option},
    {"import", false, import_option},      {"list", false, list_option},
    {"remove", true, remove_option},
};

// The line of a command line that cannot be run: "varelko : " and what is wrong.
std::string usage_line(std::string_view what) { return platform::diagnostic(msg::program_name, "", what); }

std::string quoted(std::string_view what, std::string_view value) {
  return usage_line(std::string(what) + std::string(platform::quote_start) + std::string(value) +
                    std::string(platform::quote_end));
}

// What is wrong with the modes of the history as the line asks for them; empty when
// nothing is.
std::string mode_error(const Options& o, int modes, bool bad_date, const std::string& date_typed) {
  using Mode = Options::Mode;
  if (modes > 1) return usage_line(msg::usage_modes_exclusive);
  if (o.mode == Mode::run) return "";
  if (!o.history_dir) {
    const std::string_view option = o.mode == Mode::import ? "--import" : o.mode == Mode::list ? "--list" : "--remove";
    return usage_line(std::string(option) + std::string(msg::usage_needs_history));
  }
  if (o.mode == Mode::import) return o.log_words.empty() ? usage_line(msg::usage_no_log) : "";
  if (!o.log_words.empty()) return usage_line(msg::usage_no_log_wanted);
  if (bad_date) return quoted(msg::usage_date, date_typed);
  return "";
}

// The year of --year: four figures and nothing else (no blank, sign or line end around
// them), 1980 to 2099.
std::optional<int> year_of(const std::string& value) {
  if (value.size() != 4) return std::nullopt;
  int year = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    year = year * 10 + (c - '0');
  }
  if (year < first_year || year > last_year) return std::nullopt;
  return year;
}

}  // namespace

Options parse_command_line(int argc, const char* const* argv) {
  Options o;
  // A year is only ever given to a log: without a log name --year is ignored, its value
  // unread.
  std::string year_error;
  int modes = 0;
  bool bad_date = false;
  std::string date_typed;
  for (const platform::Argument& a : platform::read_arguments(argc, argv, options)) {
    if (a.kind == platform::Argument::Kind::operand) {
      // Further words are ignored by a run, as they always were; --import takes them all.
      if (o.log_word.empty()) o.log_word = a.text;
      o.log_words.push_back(a.text);
      continue;
    }
    if (a.kind != platform::Argument::Kind::option) {
      o.usage_error = usage_line(platform::misuse_text(a));
      break;
    }
    switch (a.id) {
      case html_option: o.html = true; break;
      case json_option: o.json = true; break;
      case history_option:
        o.history_dir = a.text;
        o.html = o.json = true;
        break;
      case year_option:
        o.year = year_of(a.given);
        if (!o.year && year_error.empty()) {
          year_error = quoted(msg::usage_year, a.given);
        }
        break;
      case import_option:
      case list_option:
      case remove_option: {
        const Options::Mode mode = a.id == import_option ? Options::Mode::import
                                   : a.id == list_option ? Options::Mode::list
                                                         : Options::Mode::remove;
        if (o.mode != mode) ++modes;
        o.mode = mode;
        if (mode == Options::Mode::remove) {
          o.remove_date = a.given;
          bad_date = !is_iso_date(a.given);
          date_typed = a.given;
        }
        break;
      }
      case platform::help_option: o.help = true; break;
      default: o.version = true; break;
    }
  }
  if (o.usage_error.empty()) o.usage_error = mode_error(o, modes, bad_date, date_typed);
  // A year is given to logs: a run's, or those --import stores.
  if (o.log_words.empty() || (o.mode != Options::Mode::run && o.mode != Options::Mode::import)) {
    o.year.reset();
  } else if (o.usage_error.empty() && !year_error.empty()) {
    o.usage_error = std::move(year_error);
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
