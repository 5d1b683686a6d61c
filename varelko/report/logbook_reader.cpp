// LOG.json back into the report models. The whole document is parsed and checked by the
// DOM parser first (its syntax, its UTF-8, its nesting); then each object's fields are
// taken in one pass over it, in the order the writer puts them (a field met elsewhere is
// still found), and each value is checked against the model's field as it is stored.

#include "logbook_reader.h"

#include <simdjson.h>

#include <array>
#include <cstdint>
#include <limits>

#include "common/calendar.h"
#include "logbook_texts.h"
#include "platform/cp437.h"

namespace vk {
namespace {

namespace dom = simdjson::dom;
using dom::element;
namespace tx = logbook_text;

// A document of ours nests seven deep (the hours of a day of a report); anything past
// this is not one of them.
constexpr std::size_t max_depth = 16;
// The parser's first buffers, enough for a usual week; they grow for a larger document.
constexpr std::size_t first_capacity = 512u << 10;

// The widths of the texts the tables and the run hold, the rows of the tables.
constexpr std::size_t call_sign_chars = 6;
constexpr std::size_t port_text_chars = 10;
constexpr std::size_t heading_chars = 255;
constexpr std::size_t max_reports = 10;          // ports @ to H and LOG.T
constexpr std::size_t max_user_rows = user_overflow;   // 299 rows and "Autres"
constexpr std::size_t max_station_rows = bbs_overflow;  // 39 rows and "Autres"
constexpr std::size_t max_day_rows = day_overflow;      // 36 days and row "99"
// The reports' ports in their order: @ to H, then T for LOG.T; npos for any other.
std::size_t report_rank(char port) { return port == 'T' ? table_ports.size() : table_ports.find(port); }

[[noreturn]] void refuse(std::string_view cause, std::string_view field = {}) {
  std::string c(cause);
  c += field;
  throw LogbookFault{std::move(c)};
}

// ---- The fields of an object -------------------------------------------------------

// The names of one kind of object, in the writer's order.
template <std::size_t N>
using Names = std::array<std::string_view, N>;

template <std::size_t N>
struct Fields {
  element at[N];
  std::uint32_t present = 0;
  bool has(std::size_t i) const { return ((present >> i) & 1u) != 0; }
};

// Keys are a few bytes long, most of them three (the counters' headings): compared in
// place, without a call.
inline bool same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() == 3) return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// One pass over the object's fields, each given to take(i, value) by its place i in
// names. Each is first looked for where the writer puts it, right after the one before;
// a field this version does not write has been checked by the parse and is passed over;
// a field met twice is refused. Returns the fields met, one bit each.
template <std::size_t N, typename Take>
std::uint32_t each_field(element e, std::string_view what, const Names<N>& names, Take&& take) {
  static_assert(N <= 32);
  dom::object object;
  if (e.get_object().get(object) != simdjson::SUCCESS) refuse(tx::object_expected, what);
  std::uint32_t present = 0;
  std::size_t next = 0;
  for (const dom::key_value_pair field : object) {
    std::size_t i = next;
    if (i >= N || !same(field.key, names[i])) {
      for (i = 0; i < N && !same(field.key, names[i]); ++i) {
      }
      if (i == N) continue;
    }
    if (((present >> i) & 1u) != 0) refuse(tx::twice, names[i]);
    present |= 1u << i;
    take(i, field.value);
    next = i + 1;
  }
  return present;
}

// The fields kept for a reading in another order than the document's.
template <std::size_t N>
void gather(element e, std::string_view what, const Names<N>& names, Fields<N>& f) {
  f.present = each_field(e, what, names, [&](std::size_t i, element value) { f.at[i] = value; });
}

// Every field of names but those of skip_mask is among the present ones.
template <std::size_t N>
void need_all(std::uint32_t present, const Names<N>& names, std::uint32_t skip_mask = 0) {
  for (std::size_t i = 0; i < N; ++i) {
    if (((present >> i) & 1u) == 0 && ((skip_mask >> i) & 1u) == 0) refuse(tx::missing_field, names[i]);
  }
}

// Every field but those of skip_mask must be there.
template <std::size_t N>
void need(const Fields<N>& f, const Names<N>& names, std::uint32_t skip_mask = 0) {
  need_all(f.present, names, skip_mask);
}

template <std::size_t N>
void gather_all(element e, std::string_view what, const Names<N>& names, Fields<N>& f) {
  gather(e, what, names, f);
  need(f, names);
}

// ---- Values --------------------------------------------------------------------------

// What is wrong with a value that is no integer within 64 bits.
[[noreturn]] void refuse_number(element e, std::string_view field) {
  switch (e.type()) {
    case dom::element_type::UINT64: refuse(tx::out_of_range, field);
    case dom::element_type::DOUBLE: refuse(tx::not_integer, field);
    default: refuse(tx::number_expected, field);
  }
}

template <typename T>
T number(element e, std::string_view field) {
  std::int64_t v = 0;
  if (e.get_int64().get(v) != simdjson::SUCCESS) refuse_number(e, field);
  if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
      v > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
    refuse(tx::out_of_range, field);
  }
  return static_cast<T>(v);
}

bool boolean(element e, std::string_view field) {
  bool b = false;
  if (e.get_bool().get(b) != simdjson::SUCCESS) refuse(tx::boolean_expected, field);
  return b;
}

std::string_view string(element e, std::string_view field) {
  std::string_view s;
  if (e.get_string().get(s) != simdjson::SUCCESS) refuse(tx::text_expected, field);
  return s;
}

bool ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// A text of the log or the configuration, back to its code page 437 bytes, at most
// max_chars of them (the width of the field it was written from).
void text(element e, std::string_view field, std::size_t max_chars, std::string& out) {
  const std::string_view s = string(e, field);
  out.clear();
  if (ascii(s)) {
    if (s.size() > max_chars) refuse(tx::too_long, field);
    out.assign(s);
    return;
  }
  if (!platform::append_utf8_as_cp437(out, s)) refuse(tx::not_cp437, field);
  if (out.size() > max_chars) refuse(tx::too_long, field);
}

void nullable_text(element e, std::string_view field, std::size_t max_chars, std::string& out) {
  if (e.is_null()) {
    out.clear();
  } else {
    text(e, field, max_chars, out);
  }
}

bool digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A day of the log without its year, "DD-MM", as the log's stamps gave it: four figures.
void day_and_month(element e, std::string_view field, std::string& out) {
  const std::string_view s = string(e, field);
  if (s.size() != 5 || s[2] != '-' || !digits(s.substr(0, 2)) || !digits(s.substr(3, 2))) refuse(tx::bad_day, field);
  out.assign(s);
}

// A day with its year, "YYYY-MM-DD", a day of the calendar; null when the year was not
// known.
void nullable_date(element e, std::string_view field, std::string& out) {
  if (e.is_null()) {
    out.clear();
    return;
  }
  const std::string_view s = string(e, field);
  if (!parse_iso_date(s)) refuse(tx::bad_date, field);
  out.assign(s);
}

void hours_of(element e, std::string_view field, std::uint16_t (&hours)[24]) {
  dom::array a;
  if (e.get_array().get(a) != simdjson::SUCCESS) refuse(tx::array_expected, field);
  if (a.size() != 24) refuse(tx::not_24_hours, field);
  std::size_t h = 0;
  for (const element v : a) hours[h++] = number<std::uint16_t>(v, field);
}

// An array of rows, within its table's size.
dom::array rows(element e, std::string_view field, std::size_t max_rows) {
  dom::array a;
  if (e.get_array().get(a) != simdjson::SUCCESS) refuse(tx::array_expected, field);
  if (a.size() > max_rows) refuse(tx::too_many_rows, field);
  return a;
}

// An overflow row comes last, once: the rows of a table, then its "Autres".
template <typename Row>
void check_overflow_last(const std::vector<Row>& rows, std::string_view field) {
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    if (rows[i].overflow) refuse(tx::misplaced_overflow, field);
  }
}

// ---- The parts of a report -----------------------------------------------------------

const Names<6> day_names = {"day", "date", "iso_date", "overflow", "hours", "total"};

void read_days(element e, std::vector<DayFigures>& days) {
  const dom::array a = rows(e, "days", max_day_rows);
  days.reserve(a.size());
  for (const element row : a) {
    Fields<6> f;
    gather_all(row, "days", day_names, f);
    DayFigures& d = days.emplace_back();
    const std::string_view label = string(f.at[0], "day");
    if (label.size() != 2 || !digits(label)) refuse(tx::bad_day, "day");
    d.label.assign(label);
    d.overflow = boolean(f.at[3], "overflow");
    // The overflow row gathers the days past the table's end: it has no date.
    if (d.overflow) {
      if (!f.at[1].is_null() || !f.at[2].is_null()) refuse(tx::bad_day, "date");
    } else {
      day_and_month(f.at[1], "date", d.date);
      nullable_date(f.at[2], "iso_date", d.iso_date);
    }
    hours_of(f.at[4], "hours", d.hours);
    d.total = number<std::uint16_t>(f.at[5], "total");
  }
  check_overflow_last(days, "days");
  if (!days.empty() && days.size() == max_day_rows && !days.back().overflow) refuse(tx::too_many_rows, "days");
}

// The grid's own fields come first in its object: days, hours, total.
template <std::size_t N>
void read_grid(const Fields<N>& f, GridFigures& g) {
  read_days(f.at[0], g.days);
  hours_of(f.at[1], "hours", g.hours);
  g.total = number<std::int32_t>(f.at[2], "total");
}

const Names<11> connection_names = {"days",  "hours", "total", "minutes", "ports", "minutes_per_connection",
                                    "minutes_per_user", "messages_killed", "messages_read", "users", "lines"};
const Names<4> port_minutes_names = {"port", "name", "label", "minutes"};

void read_connections(element e, ReportModel& m) {
  Fields<11> f;
  gather(e, "connections", connection_names, f);
  // Only LOG.T tells the minutes of each port and the log's lines.
  need(f, connection_names, m.all_ports ? 0u : (1u << 4 | 1u << 10));
  read_grid(f, m.connections);
  m.minutes = number<std::int32_t>(f.at[3], "minutes");
  if (m.all_ports) {
    const dom::array ports = rows(f.at[4], "ports", max_port + 1);
    m.port_minutes.reserve(ports.size());
    for (const element row : ports) {
      Fields<4> p;
      gather_all(row, "ports", port_minutes_names, p);
      PortMinutes& pm = m.port_minutes.emplace_back();
      const std::string_view port = string(p.at[0], "port");
      if (port.size() != 1 || table_ports.find(port[0]) == std::string_view::npos) {
        refuse(tx::bad_port);
      }
      pm.port = port[0];
      text(p.at[1], "name", port_text_chars, pm.name);
      text(p.at[2], "label", port_text_chars, pm.label);
      pm.minutes = number<std::int32_t>(p.at[3], "minutes");
    }
    m.lines = number<std::int32_t>(f.at[10], "lines");
  }
  m.minutes_per_connection = number<std::int32_t>(f.at[5], "minutes_per_connection");
  m.minutes_per_user = number<std::int32_t>(f.at[6], "minutes_per_user");
  m.messages_killed = number<std::uint16_t>(f.at[7], "messages_killed");
  m.messages_read = number<std::uint16_t>(f.at[8], "messages_read");
  m.users = number<std::int32_t>(f.at[9], "users");
}

const Names<7> forward_names = {"days", "hours", "total", "forwarded", "received", "reverse_received", "refused"};

void read_forwards(element e, ReportModel& m) {
  Fields<7> f;
  gather_all(e, "forwards", forward_names, f);
  read_grid(f, m.forwards);
  m.forwarded = number<std::uint16_t>(f.at[3], "forwarded");
  m.fwd_received = number<std::uint16_t>(f.at[4], "received");
  m.rev_received = number<std::uint16_t>(f.at[5], "reverse_received");
  m.refused = number<std::uint16_t>(f.at[6], "refused");
}

const Names<5> station_names = {"call_sign", "overflow", "received", "sent", "bits_per_second"};
const Names<2> exchange_names = {"messages", "bytes"};

void read_exchange(element e, std::string_view field, std::uint16_t& messages, std::int32_t& bytes) {
  Fields<2> f;
  gather_all(e, field, exchange_names, f);
  messages = number<std::uint16_t>(f.at[0], "messages");
  bytes = number<std::int32_t>(f.at[1], "bytes");
}

void read_stations(element e, std::vector<StationFigures>& stations) {
  const dom::array a = rows(e, "stations", max_station_rows);
  stations.reserve(a.size());
  for (const element row : a) {
    Fields<5> f;
    gather_all(row, "stations", station_names, f);
    StationFigures& s = stations.emplace_back();
    text(f.at[0], "call_sign", call_sign_chars, s.call_sign);
    s.overflow = boolean(f.at[1], "overflow");
    read_exchange(f.at[2], "received", s.received_messages, s.received_bytes);
    read_exchange(f.at[3], "sent", s.sent_messages, s.sent_bytes);
    if (!f.at[4].is_null()) s.bits_per_second = number<std::int32_t>(f.at[4], "bits_per_second");
  }
  check_overflow_last(stations, "stations");
}

constexpr std::size_t counters = last_counter - first_counter + 1;

// A user row and the totals row: their own fields, the minutes, then the counters under
// the headings of the report's kind (counter 8 is "X.F" in a port report, "M.K" in
// LOG.T).
Names<3 + counters> counter_names(std::string_view first, std::string_view second, bool all_ports) {
  Names<3 + counters> n;
  n[0] = first;
  n[1] = second;
  n[2] = "minutes";
  for (int k = first_counter; k <= last_counter; ++k) n[static_cast<std::size_t>(3 + k - first_counter)] = counter_heading(k, all_ports);
  return n;
}
const Names<3 + counters> user_names[2] = {counter_names("call_sign", "overflow", false),
                                           counter_names("call_sign", "overflow", true)};
const Names<3 + counters> totals_names[2] = {counter_names("rows", "", false), counter_names("rows", "", true)};

template <std::size_t N>
void read_counters(const Fields<N>& f, const Names<N>& names, UserFigures& u) {
  u.minutes = number<std::int32_t>(f.at[2], "minutes");
  for (int k = first_counter; k <= last_counter; ++k) {
    const std::size_t i = static_cast<std::size_t>(3 + k - first_counter);
    u.counters[k] = number<std::uint16_t>(f.at[i], names[i]);
  }
}

void read_users(element e, ReportModel& m) {
  const Names<3 + counters>& names = user_names[m.all_ports ? 1 : 0];
  const dom::array a = rows(e, "users", max_user_rows);
  m.user_rows.reserve(a.size());
  for (const element row : a) {
    UserFigures& u = m.user_rows.emplace_back();
    // The rows are most of a document: each value taken as its field is met.
    const std::uint32_t present = each_field(row, "users", names, [&](std::size_t i, element value) {
      if (i >= 3) {
        u.counters[i - 3 + first_counter] = number<std::uint16_t>(value, names[i]);
      } else if (i == 2) {
        u.minutes = number<std::int32_t>(value, "minutes");
      } else if (i == 1) {
        u.overflow = boolean(value, "overflow");
      } else {
        text(value, "call_sign", call_sign_chars, u.call_sign);
      }
    });
    need_all(present, names);
  }
  check_overflow_last(m.user_rows, "users");
}

void read_user_totals(element e, ReportModel& m) {
  const Names<3 + counters>& names = totals_names[m.all_ports ? 1 : 0];
  Fields<3 + counters> f;
  gather(e, "user_totals", names, f);
  need(f, names, 1u << 1);  // the totals row has no flag of its own
  m.user_row_count = number<std::int32_t>(f.at[0], "rows");
  if (m.user_row_count < 0 || m.user_row_count > user_rows) refuse(tx::out_of_range, "rows");
  read_counters(f, names, m.user_totals);
}

const Names<4> period_names = {"from", "to", "first", "last"};
const Names<3> overflow_names = {"days", "users", "stations"};
const Names<11> report_names = {"file",     "port",  "name",        "label",   "period",  "connections",
                                "forwards", "stations", "users", "user_totals", "overflow"};

void read_report(element e, const LogbookHeading& heading, ReportModel& m) {
  Fields<11> f;
  gather_all(e, "reports", report_names, f);
  const std::string_view port = string(f.at[1], "port");
  if (port.size() != 1 || report_rank(port[0]) == std::string_view::npos) refuse(tx::bad_port);
  m.port = port[0];
  m.all_ports = m.port == 'T';
  const std::string_view file = string(f.at[0], "file");
  if (file.size() != 5 || file.substr(0, 4) != "LOG." || file[4] != m.port) refuse(tx::bad_port);
  m.file.assign(file);
  nullable_text(f.at[2], "name", port_text_chars, m.name);
  nullable_text(f.at[3], "label", port_text_chars, m.label);
  m.bbs_call = heading.bbs_call;
  m.lines = heading.lines;

  Fields<4> p;
  gather_all(f.at[4], "period", period_names, p);
  day_and_month(p.at[0], "from", m.first_day);
  day_and_month(p.at[1], "to", m.last_day);
  nullable_date(p.at[2], "first", m.first_date);
  nullable_date(p.at[3], "last", m.last_date);
  if (!m.first_date.empty() && !m.last_date.empty() && m.last_date < m.first_date) refuse(tx::bad_period);

  read_connections(f.at[5], m);
  read_forwards(f.at[6], m);
  read_stations(f.at[7], m.stations);
  m.station_table = !m.stations.empty();
  read_users(f.at[8], m);
  read_user_totals(f.at[9], m);

  Fields<3> o;
  gather_all(f.at[10], "overflow", overflow_names, o);
  m.days_overflowed = boolean(o.at[0], "days");
  m.users_overflowed = boolean(o.at[1], "users");
  m.stations_overflowed = boolean(o.at[2], "stations");
}

// ---- The document ------------------------------------------------------------------

// The parser tells a structure it cannot follow by one code; a scan of the brackets
// outside the texts tells a document cut short (containers still open at its end) and
// bytes after a whole document from the rest. Only a refused document is scanned.
std::string_view structure_fault(std::string_view doc) {
  int depth = 0;
  bool in_string = false, escaped = false, closed = false;
  for (char c : doc) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (closed && depth == 0 && !blank) return tx::after_end;
    if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth < 0) return tx::malformed;
      if (depth == 0) closed = true;
    }
  }
  return depth > 0 || in_string ? tx::cut : tx::malformed;
}

[[noreturn]] void refuse_parse(simdjson::error_code error, std::string_view doc) {
  switch (error) {
    case simdjson::MEMALLOC: throw std::bad_alloc();
    case simdjson::CAPACITY: refuse(tx::too_big);
    case simdjson::EMPTY: refuse(tx::empty);
    case simdjson::DEPTH_ERROR: refuse(tx::too_deep);
    case simdjson::UTF8_ERROR: refuse(tx::bad_utf8);
    case simdjson::STRING_ERROR: refuse(tx::bad_string);
    case simdjson::UNESCAPED_CHARS: refuse(tx::control_in_string);
    case simdjson::UNCLOSED_STRING: refuse(tx::cut);
    case simdjson::NUMBER_ERROR:
    case simdjson::NUMBER_OUT_OF_RANGE: refuse(tx::bad_number);
    case simdjson::T_ATOM_ERROR:
    case simdjson::F_ATOM_ERROR:
    case simdjson::N_ATOM_ERROR: refuse(tx::bad_literal);
    default: refuse(structure_fault(doc));
  }
}

const Names<8> root_names = {"format", "version", "program", "bbs", "log", "lines", "generated", "reports"};

Logbook read_root(element root) {
  if (!root.is_object()) refuse(tx::not_ours);
  Fields<8> f;
  gather(root, "", root_names, f);
  // Whose and which version, before anything else is looked at.
  std::string_view format;
  if (!f.has(0) || f.at[0].get_string().get(format) != simdjson::SUCCESS || format != logbook_format) {
    refuse(tx::not_ours);
  }
  std::int64_t version = 0;
  const bool has_version = f.has(1) && f.at[1].get_int64().get(version) == simdjson::SUCCESS;
  if (!has_version || version != logbook_version) {
    refuse(std::string(tx::version_start) + (has_version ? std::to_string(version) : "?") + std::string(tx::version_end));
  }
  need(f, root_names);

  Logbook book;
  LogbookHeading& h = book.heading;
  text(f.at[2], "program", heading_chars, h.program);
  text(f.at[3], "bbs", call_sign_chars, h.bbs_call);
  text(f.at[4], "log", heading_chars, h.log_name);
  h.lines = number<std::int32_t>(f.at[5], "lines");
  if (!f.at[6].is_null()) {
    const std::string_view stamp = string(f.at[6], "generated");
    if (!is_utc_stamp(stamp)) refuse(tx::bad_stamp);
    h.generated.assign(stamp);
  }

  dom::array reports;
  if (f.at[7].get_array().get(reports) != simdjson::SUCCESS) refuse(tx::array_expected, "reports");
  if (reports.size() > max_reports) refuse(tx::too_many_reports);
  book.reports.reserve(reports.size());
  for (const element r : reports) {
    ReportModel& m = book.reports.emplace_back();
    read_report(r, h, m);
    // The ports in their order, each once, LOG.T last.
    if (book.reports.size() > 1) {
      const char before = book.reports[book.reports.size() - 2].port;
      if (report_rank(before) >= report_rank(m.port)) refuse(tx::bad_port);
    }
  }
  if (book.reports.empty() || !book.reports.back().all_ports) refuse(tx::no_all_ports);
  return book;
}

}  // namespace

struct LogbookReader::Impl {
  dom::parser parser{max_logbook_bytes};

  Logbook read(std::string_view document, bool padded) {
    if (document.size() > max_logbook_bytes) refuse(tx::too_big);
    element root;
    const simdjson::error_code error = parser.parse(document.data(), document.size(), !padded).get(root);
    if (error != simdjson::SUCCESS) refuse_parse(error, document);
    return read_root(root);
  }
};

LogbookReader::LogbookReader() : impl_(std::make_unique<Impl>()) {
  if (impl_->parser.allocate(first_capacity, max_depth) != simdjson::SUCCESS) throw std::bad_alloc();
}

LogbookReader::~LogbookReader() = default;

Logbook LogbookReader::read(std::string_view document) { return impl_->read(document, false); }

Logbook LogbookReader::read_in_place(std::string& document) {
  if (document.size() > max_logbook_bytes) refuse(tx::too_big);
  if (document.capacity() - document.size() < simdjson::SIMDJSON_PADDING) {
    document.reserve(document.size() + simdjson::SIMDJSON_PADDING);
  }
  return impl_->read(document, true);
}

Logbook read_logbook(std::string_view document) {
  LogbookReader reader;
  return reader.read(document);
}

}  // namespace vk
