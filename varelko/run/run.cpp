#include "run.h"

#include <cerrno>
#include <cstring>
#include <memory>


#include "common/calendar.h"
#include "common/failure.h"
#include "platform/files.h"
#include "common/number.h"
#include "config.h"
#include "messages.h"
#include "reader.h"
#include "shown_count.h"
#include "report/outputs.h"
#include "report/report.h"
#include "stats/events.h"
#include "stats/tables.h"

namespace vk {
namespace {

constexpr std::size_t log_name_capacity = 255;

// Where the run writes on the 80x25 console: the title on row 1, the pre-scan's count
// on row 4 after its text; the pass of port p names the port on row p + 6, shows its
// count on row p + 8 after its text and its saving on row p + 10, so each pass writes
// one row below the pass before and its done line stays; the total comes on the row
// after the last port's done line.
namespace screen {
constexpr int prescan_row = 4;
constexpr int prescan_count_col = 1 + static_cast<int>(msg::lines_read.size());
constexpr int pass_count_col = 1 + static_cast<int>(msg::processing.size());
constexpr int name_row(int port) { return port + 6; }
constexpr int count_row(int port) { return port + 8; }
constexpr int saving_row(int port) { return port + 10; }
constexpr int total_row(int port_count) { return name_row(port_count) + 1; }
}  // namespace screen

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
  std::string log_path;  // the file found for it
  std::uint64_t log_bytes = 0;  // what the pre-scan read of it, and every pass reads
  Options options;
  std::vector<ReportFigures> figures;  // of every report written, for LOG.html and LOG.json
  std::vector<ReportFigures>* figures_wanted() {
    return options.html || options.json ? &figures : nullptr;
  }
  LineEnds log_ends = LineEnds::not_looked;  // as its first reading found them
};

void write_number(Console& console, std::int64_t n) { console.write_text(decimal(n)); }

// A progress count and the text after it, written at once.
void write_count(Console& console, std::int32_t n, std::string_view after) {
  std::string shown(decimal(n).view());
  shown += after;
  console.write_text(shown);
}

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
  r.log_path = platform::look_up(r.log_name);
  if (!r.reader.open(r.log_path, r.log_name)) throw FatalError{2};
  if (r.reader.at_input_end()) throw FatalError{3};
  // The day the log was last written gives its days their year in LOG.html and LOG.json:
  // the log as it was opened, the one every pass reads.
  r.state.log_written_on = local_day(r.reader.file_status().st_mtime);
  // Every pass reads the log with the line ends found now.
  r.log_ends = r.reader.line_ends();
}

// Whether a stamp holds ten digits: a stamp shorter than 10 characters fails.
bool ten_digits(std::string_view stamp) {
  if (stamp.size() != 10) return false;
  for (char c : stamp) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The ports seen so far: the highest position in port_alphabet (1 for @) of a
// connection line's port letter. Ports above H have no place in the tables: such a
// letter counts as unknown.
void note_port(std::uint8_t& ports_seen, const LogLine& line) {
  const std::uint8_t port = port_of(port_letter(line));
  if (port <= max_port && port + 1 > ports_seen) ports_seen = static_cast<std::uint8_t>(port + 1);
}

// Counts the lines of the log, enters its users and days, and finds the highest port.
// Kept a function of its own: inlined into the run's order, it left the compiler no room
// to inline the work of each line into the loop over the lines, and the benchmark's log
// cost 0.7 instructions more per byte.
[[gnu::noinline]] void prescan_log(Run& r) {
  Console& con = r.console;
  Tables& t = *r.tables;
  std::uint8_t ports_seen = 0;
  r.state.line_count = 0;
  con.go_to(1, screen::prescan_row);
  con.write_text(msg::lines_read);
  ShownCount shown(" ");
  int until_shown = 20;
  r.reader.each_line([&](std::string_view raw) {
    // A count of 32 bits that wraps past its highest value (a log of two thousand
    // million lines) rather than overflow.
    add_wrapping(r.state.line_count, 1);
    if (--until_shown == 0) {
      until_shown = 20;
      shown.add_tens(2);
      con.go_to(screen::prescan_count_col, screen::prescan_row);
      con.write_text(shown.view());
    }
    // The usual line has its fields in place and a stamp of ten digits: only a
    // connection needs the split.
    if (fields_in_place(raw) && ten_digits(stamp_in_place(raw))) {
      if (line_class(code_letter_in_place(raw)) == LineClass::connection) {
        split_log_line(raw, r.line);
        note_port(ports_seen, r.line);
        enter_user(t, r.work, r.line);
      }
      enter_day(t, r.work, stamp_in_place(raw).substr(0, 4));
      return;
    }
    split_log_line(raw, r.line);
    if (!ten_digits(r.line.stamp)) throw FatalError{7};
    if (line_class(char_at(r.line.code, 1)) == LineClass::connection) {
      note_port(ports_seen, r.line);
      enter_user(t, r.work, r.line);
    }
    enter_day(t, r.work, copy(r.line.stamp, 1, 4));
  });
  con.go_to(screen::prescan_count_col, screen::prescan_row);
  write_number(con, r.state.line_count);
  con.write_text(msg::port_total);
  write_number(con, ports_seen);
  con.end_line();
  if (ports_seen == 0) throw FatalError{4};
  r.state.port_count = static_cast<std::uint8_t>(ports_seen - 1);
}

void show_pass_count(Run& r, int row, std::int32_t counter, std::string_view of_total) {
  r.console.go_to(screen::pass_count_col, row);
  write_count(r.console, counter, of_total);
}

// Reads the lines of the pass, shows their count every ten lines on row and hands
// those that may count to process_line; gives the number of lines read. The first line
// is read without the end test, so blank lines at the head of the log reach the pass
// as one empty line. A line that cannot change the tables of this pass is counted but
// not split.
std::int32_t read_pass_lines(Run& r, int row, std::string_view of_total) {
  Tables& t = *r.tables;
  const std::uint8_t port = r.state.current_port;
  ShownCount shown(of_total);
  // Counted in 32 bits that wrap, as the line count is.
  std::int32_t counter = 0;
  std::int32_t next_shown = 10;
  r.reader.each_line([&](std::string_view raw) {
    add_wrapping(counter, 1);
    if (counter == next_shown) {
      add_wrapping(next_shown, 10);
      shown.add_tens(1);
      r.console.go_to(screen::pass_count_col, row);
      r.console.write_text(shown.view());
    }
    if (line_may_count(t, raw, port)) {
      split_log_line(raw, r.line);
      process_line(t, r.work, r.line, r.state);
    }
  });
  return counter;
}

void port_pass(Run& r) {
  Console& con = r.console;
  const int p = r.state.current_port;
  const std::string_view name = r.config.port_names[p];

  con.go_to(1, screen::name_row(p));
  con.write_text(msg::extraction);
  con.write_text(name);
  con.end_line();
  reset_scope(*r.tables, 1);
  // The log stays open from the pre-scan on, and each pass reads again the very bytes
  // the pre-scan read: the reports of every port are made from one snapshot, whatever
  // is done to the file meanwhile.
  r.reader.rewind(r.log_bytes);
  con.go_to(1, screen::count_row(p));
  con.write_text(msg::processing);
  // " / " and the line count, the same at every showing of the pass.
  Text<40> of_total = msg::of_total;
  of_total.append(decimal(r.state.line_count));
  const std::int32_t counter = read_pass_lines(r, screen::count_row(p), of_total);
  show_pass_count(r, screen::count_row(p), counter, of_total);
  // The open sessions are timed up to the stamp of the last line.
  split_log_line(r.reader.last_line(), r.line);
  close_sessions(*r.tables, r.work, r.line.stamp, r.state);
  con.go_to(1, screen::saving_row(p));
  con.write_text(msg::saving);
  con.end_line();
  write_report(r.config, *r.tables, r.state, 1, r.figures_wanted());
  con.go_to(1, screen::name_row(p));
  con.clear_to_end_of_row();
  con.write_text(msg::port_done_start);
  con.write_text(name);
  con.write_text(msg::port_done_middle);
  con.write_text(port_alphabet.substr(static_cast<std::size_t>(p), 1));
  con.write_text(msg::port_done_end);
  con.end_line();
  con.go_to(1, screen::count_row(p));
  con.clear_to_end_of_row();
  con.go_to(1, screen::saving_row(p));
  con.clear_to_end_of_row();
}

void run_all(Run& r, int argc, const char* const* argv) {
  Console& con = r.console;
  read_config(con, r.config, r.reader);
  reset_all_tables(*r.tables, r.config, r.state);
  open_log(r, argc, argv);
  prescan_log(r);
  r.log_bytes = r.reader.bytes_taken();
  sort_users(*r.tables);
  for (int p = 0; p <= r.state.port_count; ++p) {
    r.state.current_port = static_cast<std::uint8_t>(p);
    port_pass(r);
  }
  r.reader.close();
  r.state.current_port = all_ports_slot;
  const int row = screen::total_row(r.state.port_count);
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
    heading.generated = utc_stamp(generation_time());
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
  // The new names of the reports reach the disk too.
  std::string renamed;
  if (const int e = platform::sync_directories(&renamed)) throw IoFailure{renamed, e};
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
  if (failure.description.empty()) {
    con.write_text(std::strerror(failure.error_number));
  } else {
    con.write_text(failure.description);
  }
  con.write_text(".");
  con.end_line();
  con.write_text(msg::stopped);
  con.end_line();
  return failure.error_number >= 2 && failure.error_number <= 125 ? failure.error_number : 74;
}

bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32; }

// An argument less its leading and trailing bytes of code 32 or less: the word typed.
std::string_view word_of(std::string_view a) {
  std::size_t start = 0;
  while (start < a.size() && is_blank(a[start])) ++start;
  std::size_t end = a.size();
  while (end > start && is_blank(a[end - 1])) --end;
  return a.substr(start, end - start);
}

}  // namespace

Options leading_options(int argc, const char* const* argv) {
  Options o;
  for (; o.used < argc; ++o.used) {
    const std::string_view word = word_of(argv[o.used]);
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
    const std::string_view word = word_of(argv[i]);
    if (!word.empty()) return std::string(word);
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

namespace {

// The lock on the current directory, held for the whole run, so that two runs never
// write the same reports at once.
class DirectoryLock {
 public:
  DirectoryLock() : fd_(platform::lock_directory(".")) {
    if (fd_ < 0) {
      if (errno == EWOULDBLOCK) throw DirectoryBusy{};
      throw IoFailure{".", errno};
    }
  }
  ~DirectoryLock() { platform::unlock_directory(fd_); }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  int fd_;
};

int directory_busy(Run& r) {
  Console& con = r.console;
  con.write_text(msg::directory_busy);
  con.end_line();
  con.write_text(msg::stopped);
  con.end_line();
  return 75;
}

}  // namespace

int run_varelko(int argc, const char* const* argv, Console& console) {
  Run r(console);
  try {
    const DirectoryLock lock;
    try {
      run_all(r, argc, argv);
    } catch (...) {
      // A run that stops early still puts on the disk the names of the reports it
      // finished.
      platform::sync_directories();
      throw;
    }
    return 0;
  } catch (const DirectoryBusy&) {
    return directory_busy(r);
  } catch (const FatalError& e) {
    fatal_error(r, e.number);
    return 1;
  } catch (const IoFailure& e) {
    return io_failure(r, e);
  }
}

}  // namespace vk
