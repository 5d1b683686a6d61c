#include "platform/options.h"

#include <getopt.h>

#include <string_view>

namespace platform {
namespace {

bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The number of leading bytes of code 32 or less of an argument.
std::size_t leading_blanks(std::string_view a) {
  std::size_t start = 0;
  while (start < a.size() && is_blank(a[start])) ++start;
  return start;
}

// An argument less its leading and trailing bytes of code 32 or less: the word typed.
std::string word_of(std::string_view a) {
  const std::size_t start = leading_blanks(a);
  std::size_t end = a.size();
  while (end > start && is_blank(a[end - 1])) --end;
  return std::string(a.substr(start, end - start));
}

// An option word up to its "=value".
std::string option_part(const std::string& word) { return word.substr(0, word.find('=')); }

// Whether a long option word that getopt_long refused without naming an option is a
// prefix of several of them (it says so only in its own message, which is turned off).
bool prefix_of_several(const std::string& word, const std::vector<OptionSpec>& options) {
  const std::string name = option_part(word).substr(2);
  int matches = 0;
  for (const OptionSpec& o : options) {
    if (std::string_view(o.name).substr(0, name.size()) == name) ++matches;
  }
  return matches > 1;
}

}  // namespace

std::string misuse_text(const Argument& misuse) {
  // 0x89 e diaeresis.
  std::string text;
  switch (misuse.kind) {
    case Argument::Kind::needless_argument:
      text = "l'option ";
      text += quote_start;
      text += misuse.text;
      text += quote_end;
      text += " ne prend pas d'argument";
      return text;
    case Argument::Kind::ambiguous: text = "option ambigu\x89 "; break;
    case Argument::Kind::missing_argument: text = "il manque l'argument de "; break;
    default: text = "option inconnue "; break;
  }
  text += quote_start;
  text += misuse.text;
  text += quote_end;
  return text;
}

std::vector<Argument> read_arguments(int argc, const char* const* argv, const std::vector<OptionSpec>& options) {
  // getopt_long reads a program name first, and may write into the words it is given:
  // it gets copies of them, taken less their blanks.
  std::vector<std::string_view> given{"-"};
  for (int i = 0; i < argc; ++i) given.emplace_back(argv[i] != nullptr ? argv[i] : "");
  std::vector<std::string> words;
  for (std::string_view g : given) words.push_back(word_of(g));
  // An option's value as the command line gave it, blanks kept: optarg points into one of
  // the words, at its start or after "=".
  auto given_value = [&words, &given](const char* value) {
    for (std::size_t k = 0; k < words.size(); ++k) {
      const char* start = words[k].data();
      if (value >= start && value <= start + words[k].size()) {
        // A whole word is given as it was; a value after "=" from the same place of it.
        const std::size_t from = value == start ? 0 : leading_blanks(given[k]) + static_cast<std::size_t>(value - start);
        return std::string(given[k].substr(from));
      }
    }
    return std::string(value);
  };
  std::vector<char*> pointers;
  for (std::string& w : words) pointers.push_back(w.data());
  pointers.push_back(nullptr);
  std::vector<option> longs;
  for (const OptionSpec& o : options) longs.push_back({o.name, o.takes_argument ? required_argument : no_argument, nullptr, o.id});
  longs.push_back({nullptr, 0, nullptr, 0});

  std::vector<Argument> out;
  auto misuse = [&out](Argument::Kind kind, std::string text) {
    out.push_back({kind, 0, std::move(text)});
    return out;
  };
  const int count = static_cast<int>(words.size());
  // "-": the words in their order, each that is no option handed back as one (code 1);
  // ":": a missing value told apart from the other misuses.
  static constexpr char short_options[] = "-:h";
  opterr = 0;
  optind = 0;  // a fresh reading, whatever a reading before left
  for (;;) {
    // The word being read: an option's own, even when its value is the next word.
    const int at = optind == 0 ? 1 : optind;
    const int c = getopt_long(count, pointers.data(), short_options, longs.data(), nullptr);
    if (c == -1) break;
    const std::string& word = words[static_cast<std::size_t>(at < count ? at : count - 1)];
    const bool long_word = word.rfind("--", 0) == 0;
    if (c == 1) {
      const std::string operand = optarg;
      if (operand == "-") return misuse(Argument::Kind::unknown, operand);
      if (operand == "/?") {
        out.push_back({Argument::Kind::option, help_option, ""});
      } else if (!operand.empty()) {
        out.push_back({Argument::Kind::operand, 0, operand});
      }
    } else if (c == ':') {
      return misuse(Argument::Kind::missing_argument, option_part(word));
    } else if (c == '?') {
      if (!long_word) return misuse(Argument::Kind::unknown, word);
      if (optopt != 0) return misuse(Argument::Kind::needless_argument, option_part(word));
      if (prefix_of_several(word, options)) return misuse(Argument::Kind::ambiguous, word);
      return misuse(Argument::Kind::unknown, word);
    } else {
      std::string value = optarg != nullptr ? optarg : "";
      if (optarg != nullptr && (value.empty() || value[0] == '-')) {
        return misuse(Argument::Kind::missing_argument, option_part(word));
      }
      out.push_back({Argument::Kind::option, c, std::move(value), optarg != nullptr ? given_value(optarg) : ""});
    }
  }
  // After "--": every word is an operand, "--" and "/?" among them.
  for (int i = optind; i < count; ++i) {
    if (!words[static_cast<std::size_t>(i)].empty()) out.push_back({Argument::Kind::operand, 0, words[static_cast<std::size_t>(i)]});
  }
  return out;
}

}  // namespace platform
