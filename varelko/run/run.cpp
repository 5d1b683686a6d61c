#include "run.h"

#include <cstring>
#include <memory>

#include "common/failure.h"
#include "common/files.h"
#include "common/number.h"
#include "config.h"
#include "messages.h"
#include "reader.h"
#include "report/outputs.h"
#include "report/report.h"
#include "stats/events.h"
#include "stats/tables.h"

namespace vk {
namespace {

constexpr std::size_t log_name_capacity = 255;

// Everything one run holds.
struct Run {
  explicit Run(Console& c) : console(c), tables(std::make_unique<Tables>()) {}
  Console& console;
  Config config;
  RunState state;
  std::unique_ptr<Tables> tables;
  Work work;
  LogLine line;
  LineReader reader;
  std::string log_name;  // as messages show it
  std::string log_path;  // the file found for it, reopened by every pass
  Options options;
  std::vector<ReportFigures> figures;  // of every report written, for LOG.html and LOG.json
  std::vector<ReportFigures>* figures_wanted() {
    return options.html || options.json ? &figures : nullptr;
  }
  LineEnds log_ends = LineEnds::not_looked;  // as its first reading found them
};

void write_number(Console& console, std::int64_t n) { console.write_text(decimal(n)); }

void open_log(Run& r, int argc, const char* const* argv) {
  r.options = leading_options(argc, argv);
  argc -= r.options.used;
  argv += r.options.used;
  if (first_argument(argc, argv).empty()) throw FatalError{1};
  r.log_name = normalise_log_name(argc, argv);
  // A cut path must never open another file.
  if (r.log_name.size() > log_name_capacity) {
    r.log_name.resize(log_name_capacity);
    throw FatalError{2};
  }
  r.log_path = files::look_up(r.log_name);
  if (!r.reader.open(r.log_path, r.log_name)) throw FatalError{2};
  if (r.reader.at_input_end()) throw FatalError{3};
  // Every pass reads the log with the line ends found now.
  r.log_ends = r.reader.line_ends();
}

// Whether a stamp holds ten digits, the first eight tested at once, then the last two:
// each byte is 0x30..0x3F, and stays below 0x40 with 6 added (no carry from byte to
// byte then).
bool ten_digits(std::string_view stamp) {
  if (stamp.size() != 10) return false;
  std::uint64_t v;
  std::memcpy(&v, stamp.data(), 8);
  std::uint16_t two;
  std::memcpy(&two, stamp.data() + 8, 2);
  const std::uint64_t w = two;
  constexpr std::uint64_t high = 0xF0F0F0F0F0F0F0F0ull;
  constexpr std::uint64_t threes = 0x3030303030303030ull;
  constexpr std::uint64_t six = 0x0606060606060606ull;
  // Every byte must differ from a digit in nothing: the eight, then the last two.
  return (((v & high) ^ threes) | (((v + six) & high) ^ threes) | ((w & 0xF0F0u) ^ 0x3030u) |
          (((w + 0x0606u) & 0xF0F0u) ^ 0x3030u)) == 0;
}

// A line count as the progress shows it, a multiple of ten, followed by a fixed text.
// The count's digits stand right-aligned in front of the rest, so each showing adds to
// its tens in place, and the whole is written at once.
class ShownCount {
 public:
  explicit ShownCount(std::string_view after) {
    text_[digits_end] = '0';
    const std::size_t n = after.size() < sizeof text_ - digits_end - 1 ? after.size() : sizeof text_ - digits_end - 1;
    std::memcpy(text_ + digits_end + 1, after.data(), n);
    length_ = digits_end + 1 + n;
  }
  // Adds tens times ten (tens at most 9).
  void add_tens(int tens) {
    // Nearly always only the tens digit changes.
    if (first_ < digits_end && text_[digits_end - 1] + tens <= '9') {
      text_[digits_end - 1] = static_cast<char>(text_[digits_end - 1] + tens);
      return;
    }
    std::size_t i = digits_end;
    char carry = static_cast<char>(tens);
    while (carry != 0) {
      if (i == first_) {
        // One digit more; a 32-bit count has at most ten.
        if (first_ == 0) return;
        text_[--first_] = '0';
      }
      --i;
      text_[i] = static_cast<char>(text_[i] + carry);
      carry = 0;
      if (text_[i] > '9') {
        text_[i] = static_cast<char>(text_[i] - 10);
        carry = 1;
      }
    }
  }
  std::string_view view() const { return std::string_view(text_ + first_, length_ - first_); }

 private:
  static constexpr std::size_t digits_end = 11;  // the tens and above, before the last "0"
  char text_[64] = {};
  std::size_t first_ = digits_end;  // no digit yet: the count is 0
  std::size_t length_ = 0;
};

// Enters the call sign of a connection line (split in r.line) in the user table.
void enter_user(Run& r, std::uint8_t& ports_seen) {
  Tables& t = *r.tables;
  Work& w = r.work;
  std::string_view letter = copy(r.line.code, 2, 1);
  std::size_t d = letter.empty() ? 1 : pos(letter, port_alphabet);
  // Ports above H have no place in the tables: such a letter counts as unknown.
  if (d > static_cast<std::size_t>(max_port + 1)) d = 0;
  if (d > ports_seen) ports_seen = static_cast<std::uint8_t>(d);
  if (letter == "@") {
    w.call_sign = "SYSOP";
  } else {
    std::size_t dash = pos('-', r.line.text);
    w.call_sign = dash == 0 ? std::string_view() : copy(r.line.text, 1, static_cast<long>(dash) - 1);
  }
  if (t.user_count == 0) {
    t.user_table[1] = w.call_sign.view();
    t.user_count = 1;
  } else {
    w.user_index = find_user(t, w.call_sign);
    if (w.user_index == 0) {
      if (t.user_count == user_rows) {
        t.user_table[user_overflow] = "Autres";
      } else {
        ++t.user_count;
        t.user_table[t.user_count] = w.call_sign.view();
      }
    }
  }
}

// Enters the day of a stamp (its first four characters) in the day table.
inline void enter_day(Run& r, std::string_view key) {
  Tables& t = *r.tables;
  Work& w = r.work;
  if (t.day_count == 0) {
    t.day_table[1] = key;
    t.day_count = 1;
    w.day_index = 1;
  } else {
    w.day_index = find_day(t, key);
    if (w.day_index == 0) {
      if (t.day_count == day_rows) {
        t.day_table[day_overflow] = "9999";
      } else {
        ++t.day_count;
        t.day_table[t.day_count] = key;
        w.day_index = t.day_count;
      }
    }
  }
}

// Counts the lines of the log, enters its users and days, and finds the highest port.
// Kept apart from the rest of the run, as read_pass_lines is.
[[gnu::noinline]] void prescan_log(Run& r) {
  Console& con = r.console;
  std::uint8_t ports_seen = 0;
  r.state.line_count = 0;
  con.go_to(1, 4);
  con.write_text(msg::lines_read);
  ShownCount shown(" ");
  int until_shown = 20;
  r.reader.each_line([&](std::string_view raw) {
    // A count of 32 bits that wraps past its highest value (a log of two thousand
    // million lines) rather than overflow.
    r.state.line_count = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.state.line_count) + 1u);
    if (--until_shown == 0) {
      until_shown = 20;
      shown.add_tens(2);
      con.go_to(25, 4);
      con.write_text(shown.view());
    }
    // The usual line: no leading byte to drop, a stamp of ten digits, no blank in the
    // channel, so the code starts at column 13. Only a connection needs the fields.
    const auto* b = reinterpret_cast<const unsigned char*>(raw.data());
    if (raw.size() >= 13 && b[0] > 32 && b[10] != ' ' && b[11] != ' ' && ten_digits(raw.substr(0, 10))) {
      if (b[12] == 'C') {
        split_log_line(raw, r.line);
        enter_user(r, ports_seen);
      }
      enter_day(r, raw.substr(0, 4));
      return;
    }
    split_log_line(raw, r.line);
    const std::string_view stamp = r.line.stamp;
    if (!ten_digits(stamp)) throw FatalError{7};
    if (char_at(r.line.code, 1) == 'C') enter_user(r, ports_seen);
    enter_day(r, copy(stamp, 1, 4));
  });
  con.go_to(25, 4);
  write_number(con, r.state.line_count);
  con.write_text(msg::port_total);
  write_number(con, ports_seen);
  con.end_line();
  if (ports_seen == 0) throw FatalError{4};
  r.state.port_count = static_cast<std::uint8_t>(ports_seen - 1);
}

void show_pass_count(Run& r, int row, std::int32_t counter, std::string_view of_total) {
  r.console.go_to(15, row);
  write_number(r.console, counter);
  r.console.write_text(of_total);
}

// Reads the lines of the pass, shows their count every ten lines on row and hands
// those that may count to process_line; gives the number of lines read. The first line
// is read without the end test, so blank lines at the head of the log reach the pass
// as one empty line. A line that cannot change the tables of this pass is counted but
// not split. Kept apart from the rest of the pass so that the loop's values stay in
// registers.
[[gnu::noinline]] std::int32_t read_pass_lines(Run& r, int row, std::string_view of_total) {
  Console& con = r.console;
  Tables& t = *r.tables;
  const std::uint8_t port = r.state.current_port;
  ShownCount shown(of_total);
  // Counted in 32 bits that wrap, as the line count is.
  std::uint32_t counter = 0;
  std::uint32_t next_shown = 10;
  r.reader.each_line([&](std::string_view raw) {
    if (++counter == next_shown) {
      next_shown += 10;
      shown.add_tens(1);
      con.go_to(15, row);
      con.write_text(shown.view());
    }
    if (line_may_count(t, raw, port)) {
      split_log_line(raw, r.line);
      process_line(t, r.work, r.line, r.state);
    }
  });
  return static_cast<std::int32_t>(counter);
}

void port_pass(Run& r) {
  Console& con = r.console;
  const int p = r.state.current_port;
  const std::string_view name = r.config.port_names[p];

  con.go_to(1, p + 6);
  con.write_text(msg::extraction);
  con.write_text(name);
  con.end_line();
  reset_scope(*r.tables, 1);
  if (!r.reader.open(r.log_path, r.log_name, r.log_ends)) throw IoFailure{r.log_name, errno};
  con.go_to(1, p + 8);
  con.write_text(msg::processing);
  // " / " and the line count, the same at every showing of the pass.
  Text<40> of_total = msg::of_total;
  of_total.append(decimal(r.state.line_count));
  const std::int32_t counter = read_pass_lines(r, p + 8, of_total);
  show_pass_count(r, p + 8, counter, of_total);
  // The open sessions are timed up to the stamp of the last line.
  split_log_line(r.reader.last_line(), r.line);
  r.reader.close();
  close_sessions(*r.tables, r.work, r.line.stamp, r.state);
  r.state.scope = 1;
  con.go_to(1, p + 10);
  con.write_text(msg::saving);
  con.end_line();
  write_report(r.config, *r.tables, r.state, 1, r.figures_wanted());
  con.go_to(1, p + 6);
  con.clear_to_end_of_row();
  con.write_text(msg::port_done_start);
  con.write_text(name);
  con.write_text(msg::port_done_middle);
  con.write_text(port_alphabet.substr(static_cast<std::size_t>(p), 1));
  con.write_text(msg::port_done_end);
  con.end_line();
  con.go_to(1, p + 8);
  con.clear_to_end_of_row();
  con.go_to(1, p + 10);
  con.clear_to_end_of_row();
}

void run_all(Run& r, int argc, const char* const* argv) {
  Console& con = r.console;
  read_config(con, r.config, r.reader);
  reset_all_tables(*r.tables, r.config, r.state);
  open_log(r, argc, argv);
  prescan_log(r);
  r.reader.close();
  sort_users(*r.tables);
  for (int p = 0; p <= r.state.port_count; ++p) {
    r.state.current_port = static_cast<std::uint8_t>(p);
    port_pass(r);
  }
  r.state.current_port = 9;
  r.state.scope = 0;
  const int row = r.state.port_count + 7;
  con.go_to(1, row);
  con.write_text(msg::saving_total);
  con.end_line();
  write_report(r.config, *r.tables, r.state, 0, r.figures_wanted());
  con.go_to(1, row);
  con.clear_to_end_of_row();
  con.write_text(msg::total_done);
  con.end_line();
  int next_row = row + 1;
  if (r.options.html || r.options.json) {
    LogbookHeading heading;
    heading.program = msg::version.substr(0, msg::version.find('\n'));
    heading.bbs_call = r.config.bbs_call;
    heading.log_name = r.log_name;
    heading.lines = r.state.line_count;
    if (r.options.html) {
      write_output_file("LOG.html", logbook_html(heading, r.figures));
      con.go_to(1, next_row++);
      con.write_text(msg::page_done);
      con.end_line();
    }
    if (r.options.json) {
      write_output_file("LOG.json", logbook_json(heading, r.figures));
      con.go_to(1, next_row++);
      con.write_text(msg::data_done);
      con.end_line();
    }
  }
  con.go_to(1, next_row);
  con.write_text(msg::finished);
  con.bell();
  con.clear_to_end_of_row();
}

void fatal_error(Run& r, int n) {
  Console& con = r.console;
  con.write_text(" ");
  con.end_line();
  con.write_text(" ");
  switch (n) {
    case 1: con.write_text(msg::error_1); break;
    case 2:
      con.write_text(msg::file_start);
      con.write_text(r.log_name);
      con.write_text(msg::error_2_end);
      break;
    case 3:
      con.write_text(msg::file_start);
      con.write_text(r.log_name);
      con.write_text(msg::error_3_end);
      break;
    case 4: con.write_text(msg::error_4); break;
    case 5: con.write_text(msg::error_5); break;
    case 6: con.write_text(msg::error_6); break;
    default:
      con.write_text(msg::error_7_start);
      con.write_text(r.log_name);
      con.write_text(msg::error_7_end);
      break;
  }
  con.end_line();
  if (n == 7) {
    con.write_text(" ");
    con.write_text(r.line.raw_line);
    con.end_line();
  }
  con.write_text(msg::stopped);
  con.end_line();
  con.write_text(msg::fix_it);
  con.end_line();
  con.write_text(msg::restart);
  con.end_line();
}

int io_failure(Run& r, const IoFailure& failure) {
  Console& con = r.console;
  con.write_text(" ");
  con.end_line();
  con.write_text(msg::io_start);
  write_number(con, failure.error_number);
  con.write_text(msg::io_file);
  con.write_text(failure.file);
  con.write_text(msg::io_colon);
  const char* description = std::strerror(failure.error_number);
  con.write_text(description);
  con.write_text(".");
  con.end_line();
  con.write_text(msg::stopped);
  con.end_line();
  return failure.error_number >= 2 && failure.error_number <= 125 ? failure.error_number : 74;
}

bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

Options leading_options(int argc, const char* const* argv) {
  Options o;
  for (; o.used < argc; ++o.used) {
    std::string_view a = argv[o.used];
    std::size_t start = 0;
    while (start < a.size() && is_blank(a[start])) ++start;
    std::size_t end = a.size();
    while (end > start && is_blank(a[end - 1])) --end;
    const std::string_view word = a.substr(start, end - start);
    if (word == "--html") {
      o.html = true;
    } else if (word == "--json") {
      o.json = true;
    } else if (!word.empty()) {
      break;
    }
  }
  return o;
}

std::string first_argument(int argc, const char* const* argv) {
  for (int i = 0; i < argc; ++i) {
    std::string_view a = argv[i];
    std::size_t start = 0;
    while (start < a.size() && is_blank(a[start])) ++start;
    if (start == a.size()) continue;
    std::size_t end = a.size();
    while (end > start && is_blank(a[end - 1])) --end;
    return std::string(a.substr(start, end - start));
  }
  return {};
}

std::string normalise_log_name(int argc, const char* const* argv) {
  std::string arg = first_argument(argc, argv);
  std::string::size_type slash = arg.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : arg.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? arg : arg.substr(slash + 1);
  if (name.size() > 79) name.resize(79);
  std::string::size_type dot = name.find('.');
  if (dot != std::string::npos && name.size() > dot + 4) name.resize(dot + 4);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return dir + name;
}

int run_varelko(int argc, const char* const* argv, Console& console) {
  Run r(console);
  try {
    run_all(r, argc, argv);
    return 0;
  } catch (const FatalError& e) {
    fatal_error(r, e.number);
    return 1;
  } catch (const IoFailure& e) {
    return io_failure(r, e);
  }
}

}  // namespace vk
