// semaines.csv: the table of the stored weeks for a spreadsheet, one row per week and
// report, as RFC 4180 has it (a header row, CR LF line ends, a field quoted when it holds
// a comma or a quote, its quotes doubled), in UTF-8, the dates as YYYY-MM-DD and every
// figure the whole number of the stored document. The texts come from LOGTUK.CNF and the
// stored weeks, which anyone may have written: none of them runs as a formula.

#include <string>

#include "history.h"
#include "history_texts.h"
#include "platform/cp437.h"

namespace vk::history {
namespace {

// A text cell that a spreadsheet takes as it is: a control byte (tab and carriage return
// too, which a spreadsheet splits or runs on) becomes "?", and a cell that would begin a
// formula (=, +, - or @) is kept a text by a leading apostrophe. So is the text after each
// semicolon: a spreadsheet that splits its cells on semicolons, as French ones do, starts
// a cell there, whatever quotes stand around the field.
// The texts are the models' code page 437, written in UTF-8.
bool starts_formula(char c) { return c == '=' || c == '+' || c == '-' || c == '@'; }

void field(std::string& out, std::string_view text) {
  const std::string plain = platform::without_controls(text);
  std::string guarded;
  guarded.reserve(plain.size() + 1);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (starts_formula(plain[i]) && (i == 0 || plain[i - 1] == ';')) guarded += '\'';
    guarded += plain[i];
  }
  const std::string safe = platform::cp437_glyphs(guarded);
  if (safe.find_first_of(",\"") == std::string::npos) {
    out += safe;
    return;
  }
  out += '"';
  for (char c : safe) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void number(std::string& out, std::int64_t v) { out += std::to_string(v); }

}  // namespace

std::string weeks_csv(const Archive& archive) {
  std::string out(text::csv_header);
  out += "\r\n";
  for (const ArchivedWeek& w : archive.weeks) {
    for (const ReportFigures& r : w.reports) {
      out += w.first_day;
      out += ',';
      out += w.last_day;
      out += ',';
      field(out, r.file);
      out += ',';
      // The port's letter, '@' for the console, is no formula: it is written as it is.
      out += r.port;
      out += ',';
      field(out, r.name);
      out += ',';
      field(out, r.label);
      for (std::int64_t v : {r.connections, r.minutes, r.minutes_per_connection, r.minutes_per_user, r.users,
                             r.messages_read, r.messages_killed, r.forwarded, r.fwd_received, r.rev_received,
                             r.refused}) {
        out += ',';
        number(out, v);
      }
      out += ',';
      field(out, w.bbs);
      out += ',';
      field(out, w.log);
      out += ',';
      field(out, w.source);
      out += "\r\n";
    }
  }
  return out;
}

}  // namespace vk::history
