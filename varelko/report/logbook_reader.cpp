// LOG.json back into the report models. The whole document is parsed and checked by the
// DOM parser first (its syntax, its UTF-8, its nesting); then each object's fields are
// taken in one pass over it, in the order the writer puts them (a field met elsewhere is
// still found), and each value is checked against the model's field as it is stored.

#include "logbook_reader.h"

#include <simdjson.h>

#include <cstdint>
#include <limits>

#include "common/calendar.h"
#include "logbook_keys.h"
#include "logbook_texts.h"
#include "platform/cp437.h"

namespace vk {
namespace {

namespace dom = simdjson::dom;
using dom::element;
namespace tx = logbook_text;
namespace key = logbook_keys;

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
using Names = key::Keys<N>;

// A value with the name of its field, which a refusal names.
struct Field {
  element value;
  std::string_view name;
};

// The fields of one object, each at its place in the names of its kind.
template <std::size_t N>
struct Fields {
  explicit Fields(const Names<N>& n) : names(n) {}
  const Names<N>& names;
  element at[N];
  std::uint32_t present = 0;
  bool has(std::size_t i) const { return ((present >> i) & 1u) != 0; }
  Field operator[](std::size_t i) const { return {at[i], names[i]}; }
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

// Every field of names but those of skip_mask is among the present ones.
template <std::size_t N>
void need_all(std::uint32_t present, const Names<N>& names, std::uint32_t skip_mask = 0) {
  for (std::size_t i = 0; i < N; ++i) {
    if (((present >> i) & 1u) == 0 && ((skip_mask >> i) & 1u) == 0) refuse(tx::missing_field, names[i]);
  }
}

// The fields of the object of field what, kept for a reading in another order than the
// document's; every field but those of skip_mask must be there.
template <std::size_t N>
Fields<N> gather(element e, std::string_view what, const Names<N>& names, std::uint32_t skip_mask = 0) {
  Fields<N> f(names);
  f.present = each_field(e, what, names, [&](std::size_t i, element value) { f.at[i] = value; });
  need_all(f.present, names, skip_mask);
  return f;
}
template <std::size_t N>
Fields<N> gather(Field object, const Names<N>& names, std::uint32_t skip_mask = 0) {
  return gather(object.value, object.name, names, skip_mask);
}

constexpr std::uint32_t bit(std::size_t i) { return 1u << i; }

// ---- Values --------------------------------------------------------------------------

// What is wrong with a value that is no integer within 64 bits.
[[noreturn]] void refuse_number(element e, std::string_view name) {
  switch (e.type()) {
    case dom::element_type::UINT64: refuse(tx::out_of_range, name);
    case dom::element_type::DOUBLE: refuse(tx::not_integer, name);
    default: refuse(tx::number_expected, name);
  }
}

// The value and the name of its field apart: the user rows and the hours call this for
// most of a document's values, inline: a call for each made the history's rebuild a
// third slower.
template <typename T>
[[gnu::always_inline]] inline T number(element e, std::string_view name) {
  std::int64_t v = 0;
  if (e.get_int64().get(v) != simdjson::SUCCESS) refuse_number(e, name);
  if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
      v > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
    refuse(tx::out_of_range, name);
  }
  return static_cast<T>(v);
}
template <typename T>
T number(Field f) {
  return number<T>(f.value, f.name);
}

bool boolean(element e, std::string_view name) {
  bool b = false;
  if (e.get_bool().get(b) != simdjson::SUCCESS) refuse(tx::boolean_expected, name);
  return b;
}
bool boolean(Field f) { return boolean(f.value, f.name); }

std::string_view string(Field f) {
  std::string_view s;
  if (f.value.get_string().get(s) != simdjson::SUCCESS) refuse(tx::text_expected, f.name);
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
void text(Field f, std::size_t max_chars, std::string& out) {
  const std::string_view s = string(f);
  out.clear();
  if (ascii(s)) {
    if (s.size() > max_chars) refuse(tx::too_long, f.name);
    out.assign(s);
    return;
  }
  if (!platform::append_utf8_as_cp437(out, s)) refuse(tx::not_cp437, f.name);
  if (out.size() > max_chars) refuse(tx::too_long, f.name);
}

void nullable_text(Field f, std::size_t max_chars, std::string& out) {
  if (f.value.is_null()) {
    out.clear();
  } else {
    text(f, max_chars, out);
  }
}

bool digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A day of the log without its year, "DD-MM", as the log's stamps gave it: four figures.
void day_and_month(Field f, std::string& out) {
  const std::string_view s = string(f);
  if (s.size() != 5 || s[2] != '-' || !digits(s.substr(0, 2)) || !digits(s.substr(3, 2))) refuse(tx::bad_day, f.name);
  out.assign(s);
}

// A day with its year, "YYYY-MM-DD", a day of the calendar; null when the year was not
// known.
void nullable_date(Field f, std::string& out) {
  if (f.value.is_null()) {
    out.clear();
    return;
  }
  const std::string_view s = string(f);
  if (!parse_iso_date(s)) refuse(tx::bad_date, f.name);
  out.assign(s);
}

void hours_of(Field f, std::uint16_t (&hours)[24]) {
  dom::array a;
  if (f.value.get_array().get(a) != simdjson::SUCCESS) refuse(tx::array_expected, f.name);
  if (a.size() != 24) refuse(tx::not_24_hours, f.name);
  std::size_t h = 0;
  for (const element v : a) hours[h++] = number<std::uint16_t>(v, f.name);
}

// An array of rows, within its table's size.
dom::array rows(Field f, std::size_t max_rows) {
  dom::array a;
  if (f.value.get_array().get(a) != simdjson::SUCCESS) refuse(tx::array_expected, f.name);
  if (a.size() > max_rows) refuse(tx::too_many_rows, f.name);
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

void read_days(Field days_field, std::vector<DayFigures>& days) {
  namespace k = key::day;
  const dom::array a = rows(days_field, max_day_rows);
  days.reserve(a.size());
  for (const element row : a) {
    const Fields<k::count> f = gather(row, days_field.name, k::names);
    DayFigures& d = days.emplace_back();
    const std::string_view label = string(f[k::day]);
    if (label.size() != 2 || !digits(label)) refuse(tx::bad_day, f.names[k::day]);
    d.label.assign(label);
    d.overflow = boolean(f[k::overflow]);
    // The overflow row gathers the days past the table's end: it has no date.
    if (d.overflow) {
      if (!f.at[k::date].is_null() || !f.at[k::iso_date].is_null()) refuse(tx::bad_day, f.names[k::date]);
    } else {
      day_and_month(f[k::date], d.date);
      nullable_date(f[k::iso_date], d.iso_date);
    }
    hours_of(f[k::hours], d.hours);
    d.total = number<std::uint16_t>(f[k::total]);
  }
  check_overflow_last(days, days_field.name);
  if (!days.empty() && days.size() == max_day_rows && !days.back().overflow) refuse(tx::too_many_rows, days_field.name);
}

// The grid's own fields come first in its object: days, hours, total.
template <std::size_t N>
void read_grid(const Fields<N>& f, GridFigures& g) {
  namespace k = key::grid;
  read_days(f[k::days], g.days);
  hours_of(f[k::hours], g.hours);
  g.total = number<std::int32_t>(f[k::total]);
}

void read_connections(Field e, ReportModel& m) {
  namespace k = key::connections;
  namespace p = key::port_minutes;
  // Only LOG.T tells the minutes of each port and the log's lines.
  const Fields<k::count> f = gather(e, k::names, m.all_ports ? 0u : bit(k::ports) | bit(k::lines));
  read_grid(f, m.connections);
  m.minutes = number<std::int32_t>(f[k::minutes]);
  if (m.all_ports) {
    const dom::array ports = rows(f[k::ports], max_port + 1);
    m.port_minutes.reserve(ports.size());
    for (const element row : ports) {
      const Fields<p::count> pf = gather(row, f.names[k::ports], p::names);
      PortMinutes& pm = m.port_minutes.emplace_back();
      const std::string_view port = string(pf[p::port]);
      if (port.size() != 1 || table_ports.find(port[0]) == std::string_view::npos) {
        refuse(tx::bad_port);
      }
      pm.port = port[0];
      text(pf[p::name], port_text_chars, pm.name);
      text(pf[p::label], port_text_chars, pm.label);
      pm.minutes = number<std::int32_t>(pf[p::minutes]);
    }
    m.lines = number<std::int32_t>(f[k::lines]);
  }
  m.minutes_per_connection = number<std::int32_t>(f[k::minutes_per_connection]);
  m.minutes_per_user = number<std::int32_t>(f[k::minutes_per_user]);
  m.messages_killed = number<std::uint16_t>(f[k::messages_killed]);
  m.messages_read = number<std::uint16_t>(f[k::messages_read]);
  m.users = number<std::int32_t>(f[k::users]);
}

void read_forwards(Field e, ReportModel& m) {
  namespace k = key::forwards;
  const Fields<k::count> f = gather(e, k::names);
  read_grid(f, m.forwards);
  m.forwarded = number<std::uint16_t>(f[k::forwarded]);
  m.fwd_received = number<std::uint16_t>(f[k::received]);
  m.rev_received = number<std::uint16_t>(f[k::reverse_received]);
  m.refused = number<std::uint16_t>(f[k::refused]);
}

void read_exchange(Field e, std::uint16_t& messages, std::int32_t& bytes) {
  namespace k = key::exchange;
  const Fields<k::count> f = gather(e, k::names);
  messages = number<std::uint16_t>(f[k::messages]);
  bytes = number<std::int32_t>(f[k::bytes]);
}

void read_stations(Field e, std::vector<StationFigures>& stations) {
  namespace k = key::station;
  const dom::array a = rows(e, max_station_rows);
  stations.reserve(a.size());
  for (const element row : a) {
    const Fields<k::count> f = gather(row, e.name, k::names);
    StationFigures& s = stations.emplace_back();
    text(f[k::call_sign], call_sign_chars, s.call_sign);
    s.overflow = boolean(f[k::overflow]);
    read_exchange(f[k::received], s.received_messages, s.received_bytes);
    read_exchange(f[k::sent], s.sent_messages, s.sent_bytes);
    if (!f.at[k::bits_per_second].is_null()) s.bits_per_second = number<std::int32_t>(f[k::bits_per_second]);
  }
  check_overflow_last(stations, e.name);
}

// A user row and the totals row: their own fields, the minutes, then the counters under
// the headings of the report's kind.
namespace user = key::user;

void read_users(Field e, ReportModel& m) {
  const Names<user::count>& names = user::names(m.all_ports);
  const dom::array a = rows(e, max_user_rows);
  m.user_rows.reserve(a.size());
  for (const element row : a) {
    UserFigures& u = m.user_rows.emplace_back();
    // The rows are most of a document: each value taken as its field is met.
    const std::uint32_t present = each_field(row, e.name, names, [&](std::size_t i, element value) {
      if (i >= user::first_counter) {
        u.counters[i - user::first_counter + first_counter] = number<std::uint16_t>(value, names[i]);
      } else if (i == user::minutes) {
        u.minutes = number<std::int32_t>(value, names[i]);
      } else if (i == user::overflow) {
        u.overflow = boolean(value, names[i]);
      } else {
        text({value, names[i]}, call_sign_chars, u.call_sign);
      }
    });
    need_all(present, names);
  }
  check_overflow_last(m.user_rows, e.name);
}

void read_user_totals(Field e, ReportModel& m) {
  // The totals row has no flag of its own.
  const Fields<user::count> f = gather(e, user::totals_names(m.all_ports), bit(user::overflow));
  m.user_row_count = number<std::int32_t>(f[user::rows]);
  if (m.user_row_count < 0 || m.user_row_count > user_rows) refuse(tx::out_of_range, f.names[user::rows]);
  UserFigures& u = m.user_totals;
  u.minutes = number<std::int32_t>(f[user::minutes]);
  for (int k = first_counter; k <= last_counter; ++k) u.counters[k] = number<std::uint16_t>(f[user::of_counter(k)]);
}

void read_report(element e, std::string_view what, const LogbookHeading& heading, ReportModel& m) {
  namespace k = key::report;
  namespace p = key::period;
  namespace o = key::overflow;
  const Fields<k::count> f = gather(e, what, k::names);
  const std::string_view port = string(f[k::port]);
  if (port.size() != 1 || report_rank(port[0]) == std::string_view::npos) refuse(tx::bad_port);
  m.port = port[0];
  m.all_ports = m.port == 'T';
  const std::string_view file = string(f[k::file]);
  if (file.size() != 5 || file.substr(0, 4) != "LOG." || file[4] != m.port) refuse(tx::bad_port);
  m.file.assign(file);
  nullable_text(f[k::name], port_text_chars, m.name);
  nullable_text(f[k::label], port_text_chars, m.label);
  m.bbs_call = heading.bbs_call;
  m.lines = heading.lines;

  const Fields<p::count> period = gather(f[k::period], p::names);
  day_and_month(period[p::from], m.first_day);
  day_and_month(period[p::to], m.last_day);
  nullable_date(period[p::first], m.first_date);
  nullable_date(period[p::last], m.last_date);
  if (!m.first_date.empty() && !m.last_date.empty() && m.last_date < m.first_date) refuse(tx::bad_period);

  read_connections(f[k::connections], m);
  read_forwards(f[k::forwards], m);
  read_stations(f[k::stations], m.stations);
  m.station_table = !m.stations.empty();
  read_users(f[k::users], m);
  read_user_totals(f[k::user_totals], m);

  const Fields<o::count> overflow = gather(f[k::overflow], o::names);
  m.days_overflowed = boolean(overflow[o::days]);
  m.users_overflowed = boolean(overflow[o::users]);
  m.stations_overflowed = boolean(overflow[o::stations]);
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

Logbook read_root(element root) {
  namespace k = key::root;
  if (!root.is_object()) refuse(tx::not_ours);
  Fields<k::count> f(k::names);
  f.present = each_field(root, "", k::names, [&](std::size_t i, element value) { f.at[i] = value; });
  // Whose and which version, before anything else is looked at.
  std::string_view format;
  if (!f.has(k::format) || f.at[k::format].get_string().get(format) != simdjson::SUCCESS || format != logbook_format) {
    refuse(tx::not_ours);
  }
  std::int64_t version = 0;
  const bool has_version = f.has(k::version) && f.at[k::version].get_int64().get(version) == simdjson::SUCCESS;
  if (!has_version || version != logbook_version) {
    refuse(std::string(tx::version_start) + (has_version ? std::to_string(version) : "?") + std::string(tx::version_end));
  }
  need_all(f.present, k::names);

  Logbook book;
  LogbookHeading& h = book.heading;
  text(f[k::program], heading_chars, h.program);
  text(f[k::bbs], call_sign_chars, h.bbs_call);
  text(f[k::log], heading_chars, h.log_name);
  h.lines = number<std::int32_t>(f[k::lines]);
  if (!f.at[k::generated].is_null()) {
    const std::string_view stamp = string(f[k::generated]);
    if (!is_utc_stamp(stamp)) refuse(tx::bad_stamp);
    h.generated.assign(stamp);
  }

  dom::array reports;
  if (f.at[k::reports].get_array().get(reports) != simdjson::SUCCESS) refuse(tx::array_expected, k::names[k::reports]);
  if (reports.size() > max_reports) refuse(tx::too_many_reports);
  book.reports.reserve(reports.size());
  for (const element r : reports) {
    ReportModel& m = book.reports.emplace_back();
    read_report(r, k::names[k::reports], h, m);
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
};

LogbookReader::LogbookReader() : impl_(std::make_unique<Impl>()) {
  if (impl_->parser.allocate(first_capacity, max_depth) != simdjson::SUCCESS) throw std::bad_alloc();
}

LogbookReader::~LogbookReader() = default;

Logbook LogbookReader::read_in_place(std::string& document) {
  if (document.size() > max_logbook_bytes) refuse(tx::too_big);
  if (document.capacity() - document.size() < simdjson::SIMDJSON_PADDING) {
    document.reserve(document.size() + simdjson::SIMDJSON_PADDING);
  }
  element root;
  const simdjson::error_code error = impl_->parser.parse(document.data(), document.size(), false).get(root);
  if (error != simdjson::SUCCESS) refuse_parse(error, document);
  return read_root(root);
}

}  // namespace vk
