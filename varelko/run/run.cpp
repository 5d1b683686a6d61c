#include "run.h"
#include "run_steps.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "common/calendar.h"
#include "platform/causes.h"
#include "common/failure.h"
#include "platform/files.h"
#include "platform/terminal.h"
#include "common/number.h"
#include "config.h"
#include "messages.h"
#include "reader.h"
#include "shown_count.h"
#include "history/history.h"
#include "history/history_texts.h"
#include "report/outputs.h"
#include "report/report.h"
#include "report/report_file.h"
#include "stats/accounting.h"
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


void write_number(Console& console, std::int64_t n) { console.write_text(decimal(n)); }

// A progress count and the text after it, written at once.
void write_count(Console& console, std::int32_t n, std::string_view after) {
  std::string shown(decimal(n).view());
  shown += after;
  console.write_text(shown);
}


void open_log(Run& r) {
  if (r.options.log_word.empty()) throw FatalError{1};
  r.log_name = normalise_log_name(r.options.log_word);
  r.current_file = r.log_name;
  // A cut path must never open another file.
  if (r.log_name.size() > log_name_capacity) {
    r.log_name.resize(log_name_capacity);
    throw FatalError{2, ENAMETOOLONG};
  }
  if (!r.reader.open(platform::look_up(r.log_name), r.log_name)) {
    // A log that is there but cannot be read is a failure of that file, not a missing log.
    if (!platform::counts_as_missing(errno)) throw open_failure(r.log_name, errno);
    throw FatalError{2, errno};
  }
  if (r.reader.at_input_end()) throw FatalError{3};
  // The day the log was last written gives its days their year in LOG.html, LOG.json and
  // the history: the log as it was opened, the one every pass reads. A log copied
  // without its date has its last day's year given instead.
  r.file_day.clear();
  r.state.log_written_on.reset();
  if (r.options.year && r.options.mode != Options::Mode::import) {
    r.state.log_written_on = YearRule::last_day_in(*r.options.year);
  } else if (const std::optional<CivilDay> day = local_day(r.reader.file_status().st_mtime)) {
    r.state.log_written_on = *day;
    r.file_day = iso_date(*day);
  }
}

// The ports seen so far: the highest position in port_alphabet (1 for @) of a
// connection line's port letter. Ports above H have no place in the tables: such a
// letter counts as unknown.
void note_port(std::uint8_t& ports_seen, const LogLine& line) {
  const std::uint8_t port = port_of(port_letter(line));
  if (port <= max_port && port + 1 > ports_seen) ports_seen = static_cast<std::uint8_t>(port + 1);
}

// The pre-scan of a line that must be split to be checked (its fields not in place, or
// its stamp no ten digits): refused by error 7, or entered as any other. Apart from the
// usual line's, so that the pre-scan's loop stays small.
[[gnu::noinline]] void prescan_other_line(Run& r, std::string_view raw, std::uint8_t& ports_seen) {
  split_log_line(raw, r.line);
  if (!stamp_is_ten_digits(r.line.stamp)) {
    r.refused_line_number = r.reader.line_number_at(r.reader.offset_of(raw));
    // A log that can no longer be read for the count: the lines the pre-scan counted.
    if (r.refused_line_number == 0) r.refused_line_number = static_cast<std::uint32_t>(r.state.line_count);
    throw FatalError{7};
  }
  if (line_class(char_at(r.line.code, 1)) == LineClass::connection) {
    note_port(ports_seen, r.line);
    enter_user(*r.tables, r.line);
  }
  enter_day(*r.tables, stamp_day(r.line.stamp));
}

// Counts the lines of the log, enters its users and days, and finds the highest port.
void prescan_log(Run& r) {
  Console& con = r.console;
  Tables& t = *r.tables;
  std::uint8_t ports_seen = 0;
  r.state.line_count = 0;
  con.go_to(1, screen::prescan_row);
  con.write_text(msg::lines_read);
  ShownCount shown(" ");
  int until_shown = 20;
  // The day of the line before (its four bytes, 0 before the first line): the lines
  // of a day come together, and a day already entered needs no second entry.
  std::uint32_t last_day = 0;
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
    if (head_digits_in_place(raw)) {
      if (line_class(code_letter_in_place(raw)) == LineClass::connection) {
        split_log_line(raw, r.line);
        note_port(ports_seen, r.line);
        enter_user(t, r.line);
      }
      std::uint32_t day;
      std::memcpy(&day, raw.data(), 4);
      if (day != last_day) {
        enter_day(t, stamp_day(stamp_in_place(raw)));
        last_day = day;
      } else {
        // The plain form enters the day of every line.
        VK_CHECK_PLAIN(day_entered(t, stamp_day(stamp_in_place(raw))), "the day of the line before");
      }
      return;
    }
    last_day = 0;
    prescan_other_line(r, raw, ports_seen);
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

// " / " and the line count, the same at every showing of a pass's count.
Text<40> of_total(const Run& r) {
  Text<40> text = msg::of_total;
  text.append(decimal(r.state.line_count));
  return text;
}

// The name row of the pass of port p.
void show_pass_name(Run& r, int p) {
  r.console.go_to(1, screen::name_row(p));
  r.console.write_text(msg::extraction);
  r.console.write_text(r.config.port_names[p]);
  r.console.end_line();
}

// Reads every line of the log once, shows their count every ten lines on row and hands
// those that may count to the accounting; gives the number of lines read. The first line
// is read without the end test, so blank lines at the head of the log reach the
// accounting as one empty line, which every port's pass counts. A line that counts
// nowhere is counted but not split. Every line the accounting reads has the ten-digit
// stamp the pre-scan found (a log changed meanwhile is refused at the end, whatever its
// lines gave), so a line with its fields in place is split in place.
std::int32_t read_pass_lines(Run& r, Accounting& accounting, int row, std::string_view of_total) {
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
    if (fields_in_place(raw)) {
      if (!accounting.may_count_in_place(raw)) return;
      split_in_place(raw, r.line);
    } else {
      split_log_line(raw, r.line);
    }
    accounting.count_line(r.line);
  });
  return counter;
}

// The one reading of the log after the pre-scan: every port's figures counted at once,
// its progress shown on the rows of the first port's pass. A failure here (the log
// unreadable, shortened or changed) stops the run before any report is replaced.
std::int32_t accounting_pass(Run& r, Accounting& accounting) {
  Console& con = r.console;
  show_pass_name(r, 0);
  r.current_file = r.log_name;
  // The log stays open from the pre-scan on, and the accounting reads again the very
  // bytes the pre-scan read: the reports of every port are made from one snapshot,
  // whatever is done to the file meanwhile.
  r.reader.rewind(r.log_bytes);
  con.go_to(1, screen::count_row(0));
  con.write_text(msg::processing);
  const Text<40> total = of_total(r);
  const std::int32_t counter = read_pass_lines(r, accounting, screen::count_row(0), total);
  // The same number of bytes may still be other bytes (a log rewritten in place): the
  // reports are made only from the very bytes the pre-scan read.
  if (r.reader.bytes_hash() != r.log_hash) throw IoFailure{r.log_name, EIO, std::string(msg::log_changed)};
  show_pass_count(r, screen::count_row(0), counter, total);
  // The open sessions are timed up to the stamp of the last line.
  split_log_line(r.reader.last_line(), r.line);
  accounting.finish(r.line.stamp);
  return counter;
}

// Writes the report of port p, on the rows its own pass would have drawn: its name, its
// final count, its saving, then its done line.
void port_report(Run& r, Accounting& accounting, std::int32_t counter) {
  Console& con = r.console;
  const int p = r.state.current_port;
  const std::string_view name = r.config.port_names[p];
  show_pass_name(r, p);
  con.go_to(1, screen::count_row(p));
  con.write_text(msg::processing);
  show_pass_count(r, screen::count_row(p), counter, of_total(r));
  accounting.show_port(r.state.current_port);
  end_scope(*r.tables, 1, r.state.current_port);
  con.go_to(1, screen::saving_row(p));
  con.write_text(msg::saving);
  con.end_line();
  r.current_file = std::string("LOG.") + port_alphabet[static_cast<std::size_t>(p)];
  make_report(r, 1);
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

// A day "DD-MM" of a report's period as the log writes it, "MMDD".
std::string log_key(std::string_view dd_mm) {
  if (dd_mm.size() != 5) return std::string(dd_mm);
  return std::string(dd_mm.substr(3, 2)) + std::string(dd_mm.substr(0, 2));
}

// The line naming a file of the history left out, with the command that takes it out.
std::string set_aside_line(const std::string& dir, const history::SetAside& s) {
  std::string cause = s.cause;
  cause += history::text::remove_hint_start;
  cause += dir;
  cause += history::text::remove_hint_middle;
  cause += s.file.substr(0, 10);
  cause += history::text::remove_hint_end;
  return diagnostic_line(platform::join(dir, s.file), cause);
}


// Stores the week (when there is one) in the history's folder and rebuilds its index,
// each stored file left out named on standard error; then says so on the screen, or
// why the folder was left as it was.
void update_history(Run& r, const history::NewWeek* week) {
  const std::string& dir = *r.options.history_dir;
  r.current_file = dir;
  try {
    r.archive = history::update_history(dir, week);
    note_set_aside(r, r.archive);
  } catch (history::HistoryRefused& refused) {
    if (refused.about.empty()) refused.about = r.log_name;
    r.console.write_text(msg::history_unchanged_start);
    r.console.write_text(refused.cause);
    r.console.write_text(msg::history_unchanged_end);
    r.console.end_line();
    r.history_refused = std::move(refused);
    return;
  }
  r.console.write_text(msg::history_done_start);
  r.console.write_text(dir);
  r.console.write_text(msg::history_done_end);
  r.console.end_line();
}



// A port whose connections fell below half their usual count: its line for standard
// error, after the run's other lines, so that the crontab line mails it that week. The
// usual count is the median of the port's reports in the admitted weeks whose first day
// falls from 91 days to 1 day before this week's; it needs 4 such weeks and a median of
// at least 10.
void note_quiet_ports(Run& r) {
  const ReportModel& all = r.models.back();
  if (all.first_date.empty()) return;
  const std::int64_t first = day_number(all.first_date);
  for (int p = 1; p <= max_port; ++p) {
    const char letter = port_alphabet[static_cast<std::size_t>(p)];
    std::vector<std::int64_t> counts;
    for (const history::ArchivedWeek& w : r.archive.weeks) {
      const std::int64_t gap = first - day_number(w.first_day);
      if (gap < 1 || gap > 91) continue;
      for (const history::ReportFigures& f : w.reports) {
        if (f.port == letter) counts.push_back(f.connections);
      }
    }
    if (counts.size() < 4) continue;
    std::sort(counts.begin(), counts.end());
    const std::size_t k = counts.size();
    // Twice the median, so that the mean of the two middle values stays whole.
    const std::int64_t twice_median = k % 2 == 1 ? 2 * counts[k / 2] : counts[k / 2 - 1] + counts[k / 2];
    std::int64_t now = 0;
    for (const ReportModel& m : r.models) {
      if (m.port == letter && !m.all_ports) now = m.connections.total;
    }
    if (twice_median < 20 || 4 * now >= twice_median) continue;
    std::string line(history::text::quiet_port);
    line += r.config.port_names[p].view();
    line += history::text::quiet_file;
    line += letter;
    line += history::text::quiet_connections;
    line += std::to_string(now);
    line += history::text::quiet_this_week;
    line += std::to_string(twice_median / 2);
    line += history::text::quiet_usually;
    line += std::to_string(k);
    line += history::text::quiet_weeks;
    r.notes += diagnostic_line("", line);
  }
}

// The year of a log that --import stores: its file's date where that can be trusted (its
// modification day at most a week after its last day), else the year given, else the
// file's date, which the history then refuses, saying to give the year.
void choose_import_year(Run& r) {
  const Tables& t = *r.tables;
  if (!r.options.year || t.day_count < 1 || !r.state.log_written_on) return;
  const std::string_view last_key = t.day_table[t.day_count];
  const std::string last_date = iso_date_of(last_key, last_key, *r.state.log_written_on);
  if (history::year_trusted(last_date, r.file_day)) return;
  r.state.log_written_on = YearRule::last_day_in(*r.options.year);
  r.file_day.clear();
}


// The outputs beside the reports, each asked for by its option, in the order the screen
// lists them: LOG.html, LOG.json, then the history, which stores both; each takes its
// done line from next_row on.
void write_outputs_of_the_week(Run& r, int& next_row) {
  Console& con = r.console;
  const LogbookHeading heading = week_heading(r);
  std::string page, data;
  struct Output {
    bool wanted;
    const char* name;
    std::string (*render)(const LogbookHeading&, const std::vector<ReportModel>&);
    std::string_view done;
    std::string& bytes;
  };
  const Output outputs[] = {{r.options.html, "LOG.html", logbook_html, msg::page_done, page},
                            {r.options.json, "LOG.json", logbook_json, msg::data_done, data}};
  for (const Output& o : outputs) {
    if (!o.wanted) continue;
    r.current_file = o.name;
    o.bytes = o.render(heading, r.models);
    write_output_file(o.name, o.bytes);
    con.go_to(1, next_row++);
    con.write_text(o.done);
    con.end_line();
  }
  if (r.options.history_dir) {
    const history::NewWeek week = new_week(r, heading, data, page);
    con.go_to(1, next_row++);
    update_history(r, &week);
    if (r.history_refused.status == 0) note_quiet_ports(r);
    // A cause too long for its row goes on to the rows below.
    if (con.cursor_row() > next_row) next_row = con.cursor_row();
  }
}

void run_all(Run& r) {
  Console& con = r.console;
  read_config(r.config, r.reader);
  show_title(con, r.config);
  const std::unique_ptr<Accounting> accounting = report_ports(r);
  r.state.current_port = all_ports_slot;
  const int row = screen::total_row(r.state.port_count);
  con.go_to(1, row);
  con.write_text(msg::saving_total);
  con.end_line();
  accounting->show_all_ports();
  end_scope(*r.tables, 0, r.state.current_port);
  r.current_file = "LOG.T";
  make_report(r, 0);
  con.go_to(1, row);
  con.clear_to_end_of_row();
  con.write_text(msg::total_done);
  con.end_line();
  int next_row = row + 1;
  if (r.options.html || r.options.json) write_outputs_of_the_week(r, next_row);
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



int io_failure(Console& con, const IoFailure& failure) {
  con.write_text(" ");
  con.end_line();
  con.write_text(msg::io_start);
  write_number(con, failure.error_number);
  con.write_text(msg::io_file);
  con.write_text(failure.file);
  con.write_text(msg::io_colon);
  con.write_text(io_cause(failure));
  con.write_text(".");
  con.end_line();
  con.write_text(msg::stopped);
  con.end_line();
  return io_status(failure);
}


// What went wrong with error 7's line: the first character of its stamp that is no
// digit, or a stamp cut short.
void describe_refused_line(std::string& out, const Run& r) {
  out += msg::diag_7_line;
  out += decimal(static_cast<std::int64_t>(r.refused_line_number)).view();
  const std::string_view stamp = r.line.stamp;
  const std::size_t k = stamp_leading_digits(stamp);
  if (k == stamp.size()) {
    out += msg::diag_7_short;
  } else {
    out += msg::diag_7_char;
    out += decimal(static_cast<std::int64_t>(k + 1)).view();
    out += msg::diag_7_not_digit;
  }
}




}  // namespace

// ---- The steps that the history's own commands take too (run_steps.h) ----------------

// A line for standard error: "varelko : FILE : CAUSE", or "varelko : CAUSE" when no file
// is concerned.
std::string diagnostic_line(std::string_view file, std::string_view cause) {
  return platform::diagnostic(msg::program_name, file, cause);
}

// The report of the scope: written as its file and its model kept, or, for --import,
// only its model kept.
void make_report(Run& r, int scope) {
  if (r.write_files) {
    write_report(r.config, *r.tables, r.state, scope, r.models_wanted());
  } else {
    r.models.push_back(report_model(ReportInput{r.config, *r.tables, r.state, scope}));
  }
}

// The log read twice, the pre-scan then the accounting of every port, and the report of
// each port made from it, in their order; the accounting, for LOG.T. The year of a log of
// --import is chosen once its days are known.
std::unique_ptr<Accounting> report_ports(Run& r) {
  reset_all_tables(*r.tables);
  open_log(r);
  prescan_log(r);
  if (r.options.mode == Options::Mode::import) choose_import_year(r);
  r.log_bytes = r.reader.bytes_taken();
  r.log_hash = r.reader.bytes_hash();
  sort_users(*r.tables);
  auto accounting = std::make_unique<Accounting>(*r.tables, r.state.port_count);
  const std::int32_t counter = accounting_pass(r, *accounting);
  r.reader.close();
  for (int p = 0; p <= r.state.port_count; ++p) {
    r.state.current_port = static_cast<std::uint8_t>(p);
    port_report(r, *accounting, counter);
  }
  return accounting;
}

// What LOG.html, LOG.json and the history say of the run beside its reports.
LogbookHeading week_heading(const Run& r) {
  LogbookHeading heading;
  heading.program = msg::version.substr(0, msg::version.find('\n'));
  heading.bbs_call = r.config.bbs_call;
  heading.log_name = r.log_name;
  heading.lines = r.state.line_count;
  heading.generated = utc_stamp(generation_time());
  return heading;
}

// The week the history stores: the very LOG.json and LOG.html of the run, and the models
// they were written from; its period and BBS are LOG.T's.
history::NewWeek new_week(const Run& r, const LogbookHeading& heading, std::string_view data, std::string_view page) {
  const ReportModel& all = r.models.back();
  history::NewWeek week;
  week.json = data;
  week.html = page;
  week.heading = &heading;
  week.reports = &r.models;
  week.first_date = all.first_date;
  week.last_date = all.last_date;
  week.first_key = log_key(all.first_day);
  week.last_key = log_key(all.last_day);
  week.bbs = heading.bbs_call;
  week.generated = heading.generated;
  week.file_day = r.file_day;
  return week;
}

void note_set_aside(Run& r, const history::Archive& archive) {
  for (const history::SetAside& s : archive.set_aside) r.notes += set_aside_line(*r.options.history_dir, s);
}

// What went wrong in an input/output failure: its own text, or the system's for its number.
std::string_view io_cause(const IoFailure& failure) {
  return failure.description.empty() ? platform::french_cause(failure.error_number)
                                     : std::string_view(failure.description);
}

int io_status(const IoFailure& failure) {
  return failure.error_number >= 2 && failure.error_number <= 125 ? failure.error_number : 74;
}

std::string io_diagnostic(const IoFailure& e) { return diagnostic_line(e.file, io_cause(e)); }

// The file a numbered error is about, and what is wrong with it.
std::pair<std::string, std::string> fatal_cause(const Run& r, const FatalError& e) {
  std::string out;
  switch (e.number) {
    case 1: return {"", std::string(msg::diag_1)};
    case 2: return {r.log_name, std::string(platform::open_read_cause(e.error_number))};
    case 3: return {r.log_name, std::string(msg::diag_3)};
    case 4: return {r.log_name, std::string(msg::diag_4)};
    case 5: return {std::string(config_name), std::string(platform::open_read_cause(e.error_number))};
    case 6: return {std::string(config_name), std::string(msg::diag_6)};
    default:
      describe_refused_line(out, r);
      return {r.log_name, out};
  }
}

std::string fatal_diagnostic(const Run& r, const FatalError& e) {
  const auto [file, cause] = fatal_cause(r, e);
  return diagnostic_line(file, cause);
}

int run_varelko(int argc, const char* const* argv, Console& console, std::string* diagnostic, std::string* notes) {
  const Options options = parse_command_line(argc, argv);
  if (!options.usage_error.empty()) return exit_usage;
  return run_varelko(options, console, diagnostic, notes);
}

namespace {

// A run that left the history as it was ends with the status that says why, and its line
// for standard error.
int history_status(const Run& r, std::string* diagnostic) {
  const history::HistoryRefused& h = r.history_refused;
  if (h.status == 0) return 0;
  if (diagnostic != nullptr) *diagnostic = diagnostic_line(h.about, h.cause);
  return h.status;
}

int directory_busy(Run& r) {
  Console& con = r.console;
  con.write_text(msg::directory_busy);
  con.end_line();
  con.write_text(msg::stopped);
  con.end_line();
  return 75;
}

}  // namespace

int run_varelko(const Options& options, Console& console, std::string* diagnostic, std::string* notes) {
  std::unique_ptr<Run> run;
  try {
    run = std::make_unique<Run>(console);
  } catch (const std::bad_alloc&) {
    // Not even the tables: nothing was read yet, the first file to read is LOGTUK.CNF.
    const IoFailure e{std::string(config_name), ENOMEM};
    if (diagnostic != nullptr) *diagnostic = io_diagnostic(e);
    return io_failure(console, e);
  }
  Run& r = *run;
  try {
    r.options = options;
    const DirectoryLock lock;
    if (r.options.history_dir && r.options.log_word.empty()) {
      // --history without a log name: only the archive's index is rebuilt, from the
      // archive alone; nothing else is read.
      try {
        update_history(r, nullptr);
      } catch (...) {
        platform::sync_directories();
        throw;
      }
      std::string renamed;
      if (const int e = platform::sync_directories(&renamed)) throw IoFailure{renamed, e};
      if (notes != nullptr) *notes = r.notes;
      return history_status(r, diagnostic);
    }
    try {
      run_all(r);
    } catch (...) {
      // A run that stops early still puts on the disk the names of the reports it
      // finished.
      platform::sync_directories();
      throw;
    }
    if (notes != nullptr) *notes = r.notes;
    return history_status(r, diagnostic);
  } catch (const DirectoryBusy&) {
    if (diagnostic != nullptr) *diagnostic = diagnostic_line("", msg::diag_busy);
    return directory_busy(r);
  } catch (const FatalError& e) {
    fatal_error(r, e.number);
    if (diagnostic != nullptr) *diagnostic = fatal_diagnostic(r, e);
    return 1;
  } catch (const IoFailure& e) {
    if (diagnostic != nullptr) *diagnostic = io_diagnostic(e);
    return io_failure(r.console, e);
  } catch (const std::bad_alloc&) {
    // Memory ran out: a failure of the file being read or written then, reported as any
    // other. The temporary file of the report being written went with the unwinding.
    const IoFailure e{r.current_file, ENOMEM};
    if (diagnostic != nullptr) *diagnostic = io_diagnostic(e);
    return io_failure(r.console, e);
  }
}

}  // namespace vk
