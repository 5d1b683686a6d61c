// The stored weeks: reading one, the folder's scan, and the run's update of the folder.

#include "history.h"

#include <cerrno>
#include <sys/stat.h>

#include <algorithm>
#include <limits>

#include "common/calendar.h"
#include "common/failure.h"
#include "platform/causes.h"
#include "platform/files.h"
#include "platform/folder.h"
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
          if (!is_iso_date(first)) r.fail(text::bad_date);
        } else if (k == "last") {
          last = r.string(10);
          if (!is_iso_date(last)) r.fail(text::bad_date);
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
      if (!is_utc_stamp(week.generated)) r.fail(text::bad_stamp);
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

// The folder of the history, opened once and reached only through that open folder.
class HistoryFolder {
 public:
  // Opens dir (its last name made when missing, when asked): a link of another user on its
  // path leaves the folder alone.
  HistoryFolder(const std::string& dir, bool make_when_missing) {
    std::string link;
    const int e = folder_.open(dir, make_when_missing, &link);
    if (e == -1) throw HistoryRefused{dir, std::string(text::foreign_link) + link, refused_week};
    if (e != 0) throw IoFailure{dir, e};
  }
  void list(std::vector<std::string>& names) const {
    if (folder_.list(names) != 0) throw IoFailure{folder_.path(), errno};
  }
  bool is_link(const std::string& name) const {
    struct stat st;
    return folder_.status(name, st) == 0 && S_ISLNK(st.st_mode);
  }
  int open_read(const std::string& name) const { return folder_.open_read(name); }
  void replace(const std::string& name, std::string_view bytes) const {
    if (const int e = folder_.replace_file(name, bytes)) throw IoFailure{folder_.shown(name), e};
  }
  // The lock that keeps a second run off this folder to the end of the rebuild; the
  // current directory's, which the run holds already, serves when it is that one.
  void lock() {
    if (folder_.is_current_directory()) return;
    if (folder_.lock() != 0) {
      if (errno == EWOULDBLOCK) throw HistoryRefused{folder_.path(), std::string(text::folder_busy), refused_busy};
      throw IoFailure{folder_.path(), errno};
    }
  }

 private:
  platform::Folder folder_;
};

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The name a week is stored under: the date of its first day.
bool dated_name(std::string_view name) {
  return name.size() == 15 && ends_with(name, ".json") && is_iso_date(name.substr(0, 10));
}

// Two periods, dates "YYYY-MM-DD" (which sort as the days do), that share a day.
bool overlap(std::string_view a_first, std::string_view a_last, std::string_view b_first, std::string_view b_last) {
  return a_first <= b_last && b_first <= a_last;
}

std::string week_of(std::string_view first, std::string_view last) {
  return shown_date(first) + std::string(text::to) + shown_date(last);
}

}  // namespace

std::string period_refusal(const NewWeek& w) {
  if (w.first_date.empty()) return std::string(text::day_start) + w.first_key + std::string(text::day_end);
  if (w.last_date.empty()) return std::string(text::day_start) + w.last_key + std::string(text::day_end);
  if (w.first_date > w.last_date) return std::string(text::first_after_last);
  if (day_number(w.last_date) - day_number(w.first_date) + 1 > max_period_days) {
    return std::string(text::period_start) + week_of(w.first_date, w.last_date) + std::string(text::period_too_long);
  }
  const std::string made_on = local_date_of_stamp(w.generated);
  if (made_on.empty() || w.last_date > made_on) return std::string(text::ends_after_made);
  return "";
}

std::string storing_refusal(const NewWeek& w, const std::vector<Week>& admitted) {
  if (std::string cause = period_refusal(w); !cause.empty()) return cause;
  const std::string self = std::string(text::week_start) + week_of(w.first_date, w.last_date);
  for (const Week& a : admitted) {
    if (a.first_day != w.first_date && overlap(a.first_day, a.last_day, w.first_date, w.last_date)) {
      return self + std::string(text::overlaps_stored) + week_of(a.first_day, a.last_day) +
             std::string(text::already_stored);
    }
  }
  for (const Week& a : admitted) {
    if (a.first_day == w.first_date && a.last_day > w.last_date) {
      return self + std::string(text::ends_before_stored) + week_of(a.first_day, a.last_day) +
             std::string(text::already_stored);
    }
  }
  return "";
}

std::string stored_page(std::string_view page) {
  // Right after the body's opening tag, so the way back is the first thing of the page.
  std::size_t at = page.find("<body");
  at = at == std::string_view::npos ? 0 : page.find('>', at);
  at = at == std::string_view::npos ? 0 : at + 1;
  std::string out;
  out.reserve(page.size() + 96);
  out.append(page.substr(0, at));
  out += "\n<nav class=\"retour\"><a href=\"index.html\">";
  out += text::back_to_index;
  out += "</a></nav>";
  out.append(page.substr(at));
  return out;
}

namespace {

// Reads a stored document into bytes; the cause that keeps it out, empty when it is read.
std::string read_document(const HistoryFolder& folder, const std::string& name, std::string& bytes) {
  const int fd = folder.open_read(name);
  if (fd < 0) return std::string(platform::open_read_cause(errno));
  bytes.clear();
  char buf[65536];
  std::string cause;
  for (;;) {
    const ssize_t got = platform::read(fd, buf, sizeof buf);
    if (got == 0) break;
    if (got < 0) {
      cause = platform::french_cause(errno);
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

// A stored week that passed the checks of its own file, before those against the others.
struct Candidate {
  Week week;
  bool out = false;
};

Archive admitted_weeks(HistoryFolder& folder) {
  std::vector<std::string> entries;
  folder.list(entries);
  Archive archive;
  std::vector<Candidate> candidates;
  std::string bytes;
  for (const std::string& name : entries) {
    // As the shell's *.json: a name that begins with a full stop is not one of them.
    if (name[0] == '.' || !ends_with(name, ".json")) continue;
    auto aside = [&](std::string cause) { archive.set_aside.push_back(SetAside{name, std::move(cause)}); };
    if (folder.is_link(name)) {
      aside(std::string(text::symbolic_link));
      continue;
    }
    if (!dated_name(name)) {
      aside(std::string(text::name_not_first_day));
      continue;
    }
    std::string cause = read_document(folder, name, bytes);
    if (!cause.empty()) {
      aside(std::move(cause));
      continue;
    }
    Week week;
    try {
      week = read_week(bytes);
    } catch (const JsonFault& fault) {
      aside(fault.cause);
      continue;
    }
    if (week.first_day != name.substr(0, 10)) {
      aside(std::string(text::name_not_first_day));
      continue;
    }
    const std::string made_on = local_date_of_stamp(week.generated);
    if (made_on.empty() || week.last_day > made_on) {
      aside(std::string(text::ends_after_made));
      continue;
    }
    week.source = name;
    const std::string page = name.substr(0, name.size() - 5) + ".html";
    // The entries come in byte order.
    if (std::binary_search(entries.begin(), entries.end(), page)) week.page = page;
    candidates.push_back(Candidate{std::move(week)});
  }
  // The names are the first days, in byte order: the candidates are oldest first, and the
  // newest one's BBS is the archive's.
  if (!candidates.empty()) {
    const std::string bbs = candidates.back().week.bbs;
    for (Candidate& c : candidates) {
      if (c.week.bbs != bbs) {
        c.out = true;
        archive.set_aside.push_back(
            SetAside{c.week.source, std::string(text::other_bbs_start) + c.week.bbs + std::string(text::other_bbs_end)});
      }
    }
  }
  // Of weeks that overlap, none stands: which of them holds the true figures nobody can say.
  std::vector<const Week*> overlapped(candidates.size(), nullptr);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    for (std::size_t j = 0; j < candidates.size() && !candidates[i].out && overlapped[i] == nullptr; ++j) {
      const Week &a = candidates[i].week, &b = candidates[j].week;
      if (j != i && !candidates[j].out && overlap(a.first_day, a.last_day, b.first_day, b.last_day)) {
        overlapped[i] = &b;
      }
    }
  }
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].out) continue;
    if (overlapped[i] != nullptr) {
      archive.set_aside.push_back(SetAside{candidates[i].week.source, std::string(text::overlaps) + overlapped[i]->source});
    }
  }
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (!candidates[i].out && overlapped[i] == nullptr) archive.weeks.push_back(std::move(candidates[i].week));
  }
  std::sort(archive.set_aside.begin(), archive.set_aside.end(),
            [](const SetAside& a, const SetAside& b) { return a.file < b.file; });
  return archive;
}

}  // namespace

Archive load_archive(const std::string& dir) {
  HistoryFolder folder(dir, false);
  return admitted_weeks(folder);
}

std::vector<SetAside> update_history(const std::string& dir, const NewWeek* week) {
  // A week that is no sound period is refused before the folder is even made.
  if (week != nullptr) {
    if (std::string cause = period_refusal(*week); !cause.empty()) throw HistoryRefused{"", std::move(cause), refused_week};
  }
  HistoryFolder folder(dir, true);
  folder.lock();
  Archive archive = admitted_weeks(folder);
  if (week != nullptr) {
    // Nothing of the folder changes when the week cannot be stored.
    std::string cause = storing_refusal(*week, archive.weeks);
    if (!cause.empty()) throw HistoryRefused{"", std::move(cause), refused_week};
    // The page first: a stored week's link is to a page that is there.
    folder.replace(week->first_date + ".html", stored_page(week->html));
    folder.replace(week->first_date + ".json", week->json);
    archive = admitted_weeks(folder);
  }
  folder.replace("semaines.csv", weeks_csv(archive));
  folder.replace("index.html", index_html(archive));
  // The new names reach the disk before the lock goes: the descriptors kept for that sync
  // share the folder's lock, which is let go only once they are closed.
  std::string renamed;
  if (const int e = platform::sync_directories(&renamed)) throw IoFailure{renamed, e};
  return archive.set_aside;
}

}  // namespace vk::history
