#pragma once
// The command-line convention of both programs, read with glibc's getopt_long: options
// anywhere among the arguments (neither their order nor POSIXLY_CORRECT changes
// anything) until an argument "--", which ends them; --name=value or --name value; an
// unambiguous prefix of a long option; -h, --help and /? for the help. Each argument is
// taken less the bytes of code 32 or less around it (the shell has split the words), and
// one that holds nothing else is passed over.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The id the help has: -h, --help, and /? before "--".
inline constexpr int help_option = 'h';

struct OptionSpec {
  const char* name;     // the long name, without its "--"
  bool takes_argument;  // the option needs a value
  int id;               // help_option, or a number of the program's above 255
};

struct Argument {
  enum class Kind {
    option,            // id, and its value in text when it takes one
    operand,           // a word that is no option (every word after "--"), in text
    unknown,           // no such option, or "-" alone: the word typed, in text
    ambiguous,         // a prefix of several long options: the word typed, in text
    needless_argument, // a value given to an option that takes none: the option as typed
    missing_argument,  // no value, an empty one, or one that begins with "-" (taken
                       // for an option): the option as typed
  };
  Kind kind;
  int id = 0;
  std::string text;
  // An option's value as the command line gave it, the blanks around it kept (text is it
  // less them), for a value that must be exactly what it says.
  std::string given = std::string();
};

// The arguments (the program's name left out) in their order, up to the first misuse of
// an option, which is then the last one given.
std::vector<Argument> read_arguments(int argc, const char* const* argv, const std::vector<OptionSpec>& options);

// What is wrong with a misused option, as both programs say it after their name (code
// page 437): "option inconnue « -x »", "option ambiguë « --h »", "l'option « --html » ne
// prend pas d'argument", "il manque l'argument de « --history »".
std::string misuse_text(const Argument& misuse);

// The guillemets around a word of the command line, as misuse_text writes them.
inline constexpr std::string_view quote_start = "\xAE" " ";
inline constexpr std::string_view quote_end = " \xAF";

}  // namespace platform
