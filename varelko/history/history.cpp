// The stored weeks: reading one, the folder's scan, and the run's update of the folder.

#include "history.h"

#include <cerrno>
#include <sys/stat.h>

#include <algorithm>
#include <limits>

#include "common/calendar.h"
#include "common/failure.h"
#include "platform/files.h"
#include "history_texts.h"
#include "report/json_reader.h"
#include "report/outputs.h"

namespace vk::history {
namespace {

constexpr std::int64_t u16_max = 65535;
constexpr std::int64_t i32_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t i32_max = std::numeric_limits<std::int32_t>::max();

// The widths of the texts the tables hold: what a document of ours can carry.
constexpr std::size_t call_sign_chars = 6;
constexpr std::size_t port_text_chars = 10;
constexpr std::size_t heading_chars = 255;
constexpr std::size_t max_reports = 10;   // ports @ to H and LOG.T
constexpr std::size_t max_users = 300;    // 299 rows and "Autres"
constexpr std::size_t max_stations = 40;  // 39 rows and "Autres"

// The format and version of the documents read here: those LOG.json is written in.
constexpr std::string_view our_format = logbook_format;
constexpr std::int64_t our_version = logbook_version;

bool digits_at(std::string_view s, std::size_t from, std::size_t n) {
  for (std::size_t i = from; i < from + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

int two(std::string_view s, std::size_t at) { return (s[at] - '0') * 10 + (s[at + 1] - '0'); }

bool is_date(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !digits_at(s, 0, 4) || !digits_at(s, 5, 2) ||
      !digits_at(s, 8, 2)) {
    return false;
  }
  const int y = two(s, 0) * 100 + two(s, 2), m = two(s, 5), d = two(s, 8);
  return y >= 1 && m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

bool is_stamp(std::string_view s) {
  return s.size() == 20 && is_date(s.substr(0, 10)) && s[10] == 'T' && digits_at(s, 11, 2) && s[13] == ':' &&
         digits_at(s, 14, 2) && s[16] == ':' && digits_at(s, 17, 2) && s[19] == 'Z' && two(s, 11) < 24 &&
         two(s, 14) < 60 && two(s, 17) < 61;
}

// The fields a part of the document must hold, noted as they are read.
class Required {
 public:
  Required(JsonReader& r, std::initializer_list<std::string_view> names) : r_(r) {
    for (std::string_view n : names) {
      if (count_ < max_names) names_[count_++] = n;
    }
  }
  void saw(std::string_view key) {
    for (std::size_t i = 0; i < count_; ++i) {
      if (names_[i] == key) seen_ |= 1u << i;
    }
  }
  void check() const {
    for (std::size_t i = 0; i < count_; ++i) {
      if ((seen_ & (1u << i)) == 0) r_.fail(std::string(text::missing_field) + std::string(names_[i]));
    }
  }

 private:
  static constexpr std::size_t max_names = 8;
  JsonReader& r_;
  std::string_view names_[max_names];
  std::size_t count_ = 0;
  std::uint32_t seen_ = 0;
};

void read_hours(JsonReader& r, std::int64_t (&hours)[24]) {
  std::size_t n = 0;
  r.array([&](std::size_t i) {
    if (i >= 24) r.fail(text::not_24_hours);
    hours[i] = r.integer(0, u16_max);
    n = i + 1;
  });
  if (n != 24) r.fail(text::not_24_hours);
}

std::string nullable_text(JsonReader& r, std::size_t chars) {
  if (r.null_here()) return std::string();
  return r.string(chars);
}

void read_connections(JsonReader& r, ReportWeek& w) {
  Required req(r, {"hours", "total", "minutes", "minutes_per_connection", "minutes_per_user", "messages_killed",
             "messages_read", "users"});
  r.object([&](std::string_view key) {
    req.saw(key);
    if (key == "hours") {
      read_hours(r, w.hours);
    } else if (key == "total") {
      w.connections = r.integer(i32_min, i32_max);
    } else if (key == "minutes") {
      w.minutes = r.integer(i32_min, i32_max);
    } else if (key == "minutes_per_connection") {
      w.minutes_per_connection = r.integer(i32_min, i32_max);
    } else if (key == "minutes_per_user") {
      w.minutes_per_user = r.integer(i32_min, i32_max);
    } else if (key == "messages_killed") {
      w.messages_killed = r.integer(0, u16_max);
    } else if (key == "messages_read") {
      w.messages_read = r.integer(0, u16_max);
    } else if (key == "users") {
      w.users = r.integer(i32_min, i32_max);
    } else {
      r.skip();
    }
  });
  req.check();
}

void read_forwards(JsonReader& r, ReportWeek& w) {
  Required req(r, {"forwarded", "received", "reverse_received", "refused"});
  r.object([&](std::string_view key) {
    req.saw(key);
    if (key == "forwarded") {
      w.forwarded = r.integer(0, u16_max);
    } else if (key == "received") {
      w.fwd_received = r.integer(0, u16_max);
    } else if (key == "reverse_received") {
      w.rev_received = r.integer(0, u16_max);
    } else if (key == "refused") {
      w.refused = r.integer(0, u16_max);
    } else {
      r.skip();
    }
  });
  req.check();
}

// A row of the users or the stations: its call sign, and whether it is the "Autres" row.
struct Row {
  std::string call_sign;
  bool overflow = false;
  std::int64_t minutes = 0;
  std::int64_t connections = 0;
};

Row read_row(JsonReader& r, bool user) {
  Row row;
  Required req = user ? Required(r, {"call_sign", "overflow", "minutes", "NbC"}) : Required(r, {"call_sign", "overflow"});
  r.object([&](std::string_view key) {
    req.saw(key);
    if (key == "call_sign") {
      row.call_sign = r.string(call_sign_chars);
    } else if (key == "overflow") {
      row.overflow = r.boolean();
    } else if (user && key == "minutes") {
      row.minutes = r.integer(i32_min, i32_max);
    } else if (user && key == "NbC") {
      row.connections = r.integer(0, u16_max);
    } else {
      r.skip();
    }
  });
  req.check();
  return row;
}

void read_report(JsonReader& r, Week& week) {
  ReportWeek w;
  std::string first, last;
  std::string port;
  std::vector<Row> users, stations;
  Required req(r, {"file", "port", "period", "connections", "forwards", "users", "stations"});
  r.object([&](std::string_view key) {
    req.saw(key);
    if (key == "file") {
      w.file = r.string(8);
    } else if (key == "port") {
      port = r.string(1);
    } else if (key == "name") {
      w.name = nullable_text(r, port_text_chars);
    } else if (key == "label") {
      w.label = nullable_text(r, port_text_chars);
    } else if (key == "period") {
      Required p(r, {"first", "last"});
      r.object([&](std::string_view k) {
        p.saw(k);
        if (k == "first") {
          first = r.string(10);
          if (!is_date(first)) r.fail(text::bad_date);
        } else if (k == "last") {
          last = r.string(10);
          if (!is_date(last)) r.fail(text::bad_date);
        } else {
          r.skip();
        }
      });
      p.check();
      if (last < first) r.fail(text::bad_period);
    } else if (key == "connections") {
      read_connections(r, w);
    } else if (key == "forwards") {
      read_forwards(r, w);
    } else if (key == "users" && port.size() == 1 && port != "T") {
      // Only the all-ports report's users are shown; a port's are checked and passed over.
      r.skip();
    } else if (key == "users") {
      r.array([&](std::size_t i) {
        if (i >= max_users) r.fail(text::too_many_rows);
        users.push_back(read_row(r, true));
      });
    } else if (key == "stations") {
      r.array([&](std::size_t i) {
        if (i >= max_stations) r.fail(text::too_many_rows);
        stations.push_back(read_row(r, false));
      });
    } else {
      r.skip();
    }
  });
  req.check();
  static constexpr std::string_view ports = "@ABCDEFGHT";
  if (port.size() != 1 || ports.find(port[0]) == std::string_view::npos) r.fail(text::bad_port);
  w.port = port[0];
  if (w.file != "LOG." + port) r.fail(text::bad_port);
  for (const ReportWeek& other : week.reports) {
    if (other.port == w.port) r.fail(text::bad_port);
  }
  if (week.reports.size() >= max_reports) r.fail(text::too_many_rows);
  if (w.port == 'T') {
    week.all_ports = week.reports.size();
    week.first_day = std::move(first);
    week.last_day = std::move(last);
    // Kept for every stored week, so no more room than its rows.
    week.users.clear();
    week.users.reserve(users.size());
    week.stations.reserve(stations.size());
    for (const Row& u : users) {
      if (!u.overflow) week.users.push_back(UserWeek{u.call_sign, u.connections, u.minutes});
    }
    for (const Row& s : stations) {
      if (!s.overflow) week.stations.push_back(s.call_sign);
    }
  }
  week.reports.push_back(std::move(w));
}

// The week's days are those of its all-ports report, read with it.
void read_reports(JsonReader& r, Week& week) {
  r.array([&](std::size_t) { read_report(r, week); });
  if (week.first_day.empty()) r.fail(text::no_all_ports);
}

}  // namespace

Week read_week(std::string_view document) {
  JsonReader r(document);
  Week week;
  std::string format;
  std::int64_t version = 0;
  bool has_version = false, has_reports = false, has_generated = false;
  // The reports are read once the format and version are known; a document that names
  // them after its reports has them read again from where they start.
  std::size_t reports_at = 0;
  bool reports_later = false;
  auto ours = [&]() { return format == our_format && has_version && version == our_version; };
  r.object([&](std::string_view key) {
    if (key == "format") {
      format = r.next_kind() == 's' ? r.string(heading_chars) : (r.skip(), std::string());
    } else if (key == "version") {
      if (r.next_kind() == 'n') {
        version = r.integer(std::numeric_limits<std::int64_t>::min() / 10, std::numeric_limits<std::int64_t>::max() / 10);
        has_version = true;
      } else {
        r.skip();
      }
    } else if (key == "reports") {
      has_reports = true;
      if (ours()) {
        read_reports(r, week);
      } else {
        reports_at = r.offset();
        reports_later = true;
        r.skip();
      }
    } else if (key == "generated") {
      week.generated = r.string(20);
      if (!is_stamp(week.generated)) r.fail(text::bad_stamp);
      has_generated = true;
    } else if (key == "bbs") {
      week.bbs = r.string(heading_chars);
    } else if (key == "log") {
      week.log = r.string(heading_chars);
    } else if (key == "lines") {
      week.lines = r.integer(i32_min, i32_max);
    } else {
      r.skip();
    }
  });
  r.end();
  if (format != our_format) throw JsonFault{std::string(text::not_ours), 0};
  if (!has_version || version != our_version) {
    throw JsonFault{std::string(text::version_start) + (has_version ? std::to_string(version) : "?") +
                        std::string(text::version_end),
                    0};
  }
  if (!has_reports) throw JsonFault{std::string(text::missing_field) + "reports", 0};
  if (!has_generated) throw JsonFault{std::string(text::missing_field) + "generated", 0};
  if (reports_later) {
    JsonReader again(document, reports_at);
    read_reports(again, week);
  }
  return week;
}

namespace {

// The weeks read from a folder put oldest first, and of two with the same first day the one
// generated later kept (the later file name on a tie).
void settle(std::vector<Week>& w) {
  std::stable_sort(w.begin(), w.end(), [](const Week& a, const Week& b) {
    if (a.first_day != b.first_day) return a.first_day < b.first_day;
    if (a.generated != b.generated) return a.generated < b.generated;
    return a.source < b.source;
  });
  // Of the weeks with one first day, the last in that order stands.
  std::vector<Week> kept;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (i + 1 < w.size() && w[i + 1].first_day == w[i].first_day) continue;
    kept.push_back(std::move(w[i]));
  }
  w = std::move(kept);
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Reads a stored document into bytes; the cause that keeps it out, empty when it is read.
std::string read_document(const std::string& path, std::string& bytes) {
  auto unreadable = [] { return std::string(text::unreadable) + std::to_string(errno) + ")"; };
  const int fd = platform::open_read(path);
  if (fd < 0) return unreadable();
  bytes.clear();
  char buf[65536];
  std::string cause;
  for (;;) {
    const ssize_t got = platform::read(fd, buf, sizeof buf);
    if (got == 0) break;
    if (got < 0) {
      cause = unreadable();
      break;
    }
    if (bytes.size() + static_cast<std::size_t>(got) > max_document_bytes) {
      cause = text::too_big;
      break;
    }
    bytes.append(buf, static_cast<std::size_t>(got));
  }
  platform::close(fd);
  return cause;
}

}  // namespace

Archive load_archive(const std::string& dir) {
  std::vector<std::string> entries, names;
  if (platform::list_directory(dir, entries) != 0) throw IoFailure{dir, errno};
  for (const std::string& name : entries) {
    // As the shell's *.json: a name that begins with a full stop is not one of them.
    if (name[0] != '.' && ends_with(name, ".json")) names.push_back(name);
  }

  Archive archive;
  std::string bytes;
  for (const std::string& name : names) {
    std::string cause = read_document(platform::join(dir, name), bytes);
    if (!cause.empty()) {
      archive.set_aside.push_back(SetAside{name, std::move(cause)});
      continue;
    }
    try {
      Week week = read_week(bytes);
      week.source = name;
      const std::string page = name.substr(0, name.size() - 5) + ".html";
      // The entries come in byte order.
      if (std::binary_search(entries.begin(), entries.end(), page)) week.page = page;
      archive.weeks.push_back(std::move(week));
    } catch (const JsonFault& fault) {
      archive.set_aside.push_back(SetAside{name, fault.cause});
    }
  }
  settle(archive.weeks);
  return archive;
}

namespace {

// Every file of the history is written here, each replaced whole.
void write_history_file(const std::string& dir, const std::string& name, std::string_view bytes) {
  const std::string path = platform::join(dir, name);
  if (const int e = platform::replace_file(path, bytes)) throw IoFailure{path, e};
}

void make_dir_when_missing(const std::string& dir) {
  struct stat st;
  if (platform::status(dir, st) == 0) return;
  if (errno != ENOENT) throw IoFailure{dir, errno};
  if (platform::make_directory(dir) != 0 && errno != EEXIST) throw IoFailure{dir, errno};
}

}  // namespace

std::vector<SetAside> update_history(const std::string& dir, const NewWeek* week) {
  make_dir_when_missing(dir);
  std::vector<SetAside> aside;
  if (week != nullptr) {
    // The run's own data is always a week this reader reads; were it ever not, the week
    // is not stored and the rebuild still goes on.
    std::string first;
    try {
      first = read_week(week->json).first_day;
    } catch (const JsonFault& fault) {
      aside.push_back(SetAside{"LOG.json", fault.cause});
    }
    if (!first.empty()) {
      // The page first: a stored week's link is to a page that is there.
      write_history_file(dir, first + ".html", week->html);
      write_history_file(dir, first + ".json", week->json);
    }
  }
  Archive archive = load_archive(dir);
  write_history_file(dir, "semaines.csv", weeks_csv(archive));
  write_history_file(dir, "index.html", index_html(archive));
  aside.insert(aside.end(), archive.set_aside.begin(), archive.set_aside.end());
  return aside;
}

std::int64_t day_number(std::string_view date) {
  // Days from civil, for the proleptic Gregorian calendar.
  std::int64_t y = two(date, 0) * 100 + two(date, 2);
  const std::int64_t m = two(date, 5), d = two(date, 8);
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::string date_of_day(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = yoe + era * 400;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp + (mp < 10 ? 3 : -9);
  y += m <= 2;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
  return buf;
}

}  // namespace vk::history
