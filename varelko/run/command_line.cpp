#include "command_line.h"

#include "messages.h"
#include "platform/options.h"

namespace vk {
namespace {

enum : int { html_option = 256, json_option, history_option, year_option, version_option };

const std::vector<platform::OptionSpec> options = {
    {"html", false, html_option},          {"json", false, json_option},
    {"history", true, history_option},     {"year", true, year_option},
    {"help", false, platform::help_option}, {"version", false, version_option},
};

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
  for (const platform::Argument& a : platform::read_arguments(argc, argv, options)) {
    if (a.kind == platform::Argument::Kind::operand) {
      // Further words are ignored, as they always were.
      if (o.log_word.empty()) o.log_word = a.text;
      continue;
    }
    if (a.kind != platform::Argument::Kind::option) {
      o.usage_error = std::string(msg::diag_start) + platform::misuse_text(a);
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
          year_error = std::string(msg::diag_start) + std::string(msg::usage_year) +
                       std::string(platform::quote_start) + a.given + std::string(platform::quote_end);
        }
        break;
      case platform::help_option: o.help = true; break;
      default: o.version = true; break;
    }
  }
  if (o.log_word.empty()) {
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
  if (dot != std::string::npos && name.size() > dot + 4) name.resize(dot + 4);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return dir + name;
}

}  // namespace vk
