// The reader of LOG.json as the history reads its stored weeks, on any bytes: one reader
// for every input (its parser's buffers kept from one to the next), each input parsed in
// place in one string reused from input to input, as the history reuses its own. Each
// input is refused with a cause or read into models, and then:
// - the bytes are left as they were;
// - a week read is whole: within the tables' sizes, its reports' ports in order and
//   LOG.T last, each overflow row last, every text within its field, every date a day of
//   the calendar or unknown;
// - the models read, written again by the writer, are read back the same, and that text
//   is the writer's own: written again from what it gives, the same bytes;
// - they make a page;
// - the same input read again gives the same models, or the same cause.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/calendar.h"
#include "fuzz_support.h"
#include "report/logbook_reader.h"
#include "report/outputs.h"

namespace {

// An overflow row comes last.
template <typename Row>
bool overflow_last(const std::vector<Row>& rows) {
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    if (rows[i].overflow) return false;
  }
  return true;
}

bool date_or_unknown(const std::string& date) { return date.empty() || vk::parse_iso_date(date).has_value(); }

void check_grid(const vk::GridFigures& g) {
  FUZZ_CHECK(g.days.size() <= vk::day_overflow);
  FUZZ_CHECK(overflow_last(g.days));
  for (const vk::DayFigures& d : g.days) {
    FUZZ_CHECK(d.label.size() == 2);
    FUZZ_CHECK(d.overflow ? d.date.empty() && d.iso_date.empty() : d.date.size() == 5);
    FUZZ_CHECK(date_or_unknown(d.iso_date), d.iso_date);
  }
}

void check_whole(const vk::Logbook& book) {
  const std::string_view ports = "@ABCDEFGHT";
  FUZZ_CHECK(!book.reports.empty() && book.reports.size() <= ports.size());
  FUZZ_CHECK(book.reports.back().all_ports && book.reports.back().port == 'T');
  FUZZ_CHECK(book.heading.bbs_call.size() <= 6, book.heading.bbs_call);
  std::size_t before = 0;
  for (std::size_t i = 0; i < book.reports.size(); ++i) {
    const vk::ReportModel& m = book.reports[i];
    const std::size_t rank = ports.find(m.port);
    FUZZ_CHECK(rank != std::string_view::npos && (i == 0 || rank > before));
    before = rank;
    FUZZ_CHECK(m.all_ports == (m.port == 'T'));
    FUZZ_CHECK(m.file == std::string("LOG.") + m.port, m.file);
    FUZZ_CHECK(m.name.size() <= 10 && m.label.size() <= 10);
    FUZZ_CHECK(date_or_unknown(m.first_date) && date_or_unknown(m.last_date));
    FUZZ_CHECK(m.first_date.empty() || m.last_date.empty() || m.first_date <= m.last_date);
    check_grid(m.connections);
    check_grid(m.forwards);
    FUZZ_CHECK(m.stations.size() <= vk::bbs_overflow);
    FUZZ_CHECK(overflow_last(m.stations));
    FUZZ_CHECK(m.user_rows.size() <= vk::user_overflow);
    FUZZ_CHECK(overflow_last(m.user_rows));
    for (const vk::StationFigures& s : m.stations) FUZZ_CHECK(s.call_sign.size() <= 6, s.call_sign);
    for (const vk::UserFigures& u : m.user_rows) FUZZ_CHECK(u.call_sign.size() <= 6, u.call_sign);
    FUZZ_CHECK(m.user_row_count >= 0 && m.user_row_count <= vk::user_rows);
    FUZZ_CHECK(m.all_ports || m.port_minutes.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vk::LogbookReader reader;
  static std::string document;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  document.assign(input);
  try {
    const vk::Logbook book = reader.read_in_place(document);
    FUZZ_CHECK(document == input);
    check_whole(book);
    std::string again = vk::logbook_json(book.heading, book.reports);
    const std::string written = again;
    const vk::Logbook back = reader.read_in_place(again);
    FUZZ_CHECK(back.heading == book.heading && back.reports == book.reports);
    FUZZ_CHECK(vk::logbook_json(back.heading, back.reports) == written);
    FUZZ_CHECK(!vk::logbook_html(book.heading, book.reports).empty());
    document.assign(input);
    const vk::Logbook twice = reader.read_in_place(document);
    FUZZ_CHECK(twice.heading == book.heading && twice.reports == book.reports);
  } catch (const vk::LogbookFault& f) {
    FUZZ_CHECK(!f.cause.empty());
    FUZZ_CHECK(document == input);
    document.assign(input);
    try {
      reader.read_in_place(document);
      FUZZ_CHECK(false, "read the second time");
    } catch (const vk::LogbookFault& again) {
      FUZZ_CHECK(again.cause == f.cause, again.cause);
    }
  }
  return 0;
}
