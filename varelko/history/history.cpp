// The stored weeks: reading one, the folder's scan, and the run's update of the folder.

#include "history.h"

#include <cerrno>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "common/calendar.h"
#include "common/failure.h"
#include "platform/causes.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "history_texts.h"
#include "report/logbook_reader.h"
#include "report/outputs.h"

namespace vk::history {
namespace {

// What a stored file that may be a week brings: its figures, its users and stations to be
// added to the archive's once it is admitted, and why it fails rules (a)-(d) (empty when
// it passes them).
struct Candidate : WeekShare {
  std::string cause;
  bool read = false;  // the file was read whole: its fields are known
  // The week's models, kept only when its page must be written again from them.
  std::unique_ptr<Logbook> book;
};

ReportFigures figures_of(const ReportModel& m) {
  ReportFigures f;
  f.file = m.file;
  f.port = m.port;
  f.name = m.name;
  f.label = m.label;
  f.connections = m.connections.total;
  f.minutes = m.minutes;
  f.minutes_per_connection = m.minutes_per_connection;
  f.minutes_per_user = m.minutes_per_user;
  f.users = m.users;
  f.messages_read = m.messages_read;
  f.messages_killed = m.messages_killed;
  f.forwarded = m.forwarded;
  f.fwd_received = m.fwd_received;
  f.rev_received = m.rev_received;
  f.refused = m.refused;
  for (int h = 0; h < 24; ++h) f.hours[h] = m.connections.hours[h];
  return f;
}

}  // namespace

WeekShare share_of(const LogbookHeading& heading, const std::vector<ReportModel>& reports, std::string source,
                   std::string page) {
  WeekShare c;
  const ReportModel& all = reports.back();
  c.week.source = std::move(source);
  c.week.page = std::move(page);
  c.week.first_day = all.first_date;
  c.week.last_day = all.last_date;
  c.week.generated = heading.generated;
  c.week.bbs = heading.bbs_call;
  c.week.log = heading.log_name;
  c.week.reports.reserve(reports.size());
  for (const ReportModel& m : reports) c.week.reports.push_back(figures_of(m));
  for (const UserFigures& u : all.user_rows) {
    if (!u.overflow) c.users.push_back(Standing{u.call_sign, u.counters[nbc], u.minutes, 1});
  }
  for (const StationFigures& st : all.stations) {
    if (!st.overflow) c.stations.push_back(st.call_sign);
  }
  return c;
}

namespace {

// A candidate read whole, from its models.
Candidate candidate_of(const LogbookHeading& heading, const std::vector<ReportModel>& reports, std::string source,
                       std::string page) {
  Candidate c;
  static_cast<WeekShare&>(c) = share_of(heading, reports, std::move(source), std::move(page));
  c.read = true;
  return c;
}

}  // namespace

void Archive::fold(const WeekShare& share) {
  for (const Standing& u : share.users) add_user(u.call_sign, u.connections, u.minutes);
  for (const std::string& st : share.stations) add_station(st);
  weeks.push_back(share.week);
}

void Archive::add_user(const std::string& call_sign, std::int64_t connections, std::int64_t minutes) {
  Standing& s = users[call_sign];
  s.call_sign = call_sign;
  s.connections += connections;
  s.minutes += minutes;
  s.weeks += 1;
}

namespace {

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The names that may be a stored week: the date of a first day and ".json". Any other
// name of the folder is not the history's and is left alone, unnamed.
bool candidate_name(std::string_view name) {
  return name.size() == 15 && ends_with(name, ".json") && is_iso_date(name.substr(0, 10));
}

std::string page_of(std::string_view json_name) { return std::string(json_name.substr(0, 10)) + ".html"; }

// Two periods, dates "YYYY-MM-DD" (which sort as the days do), that share a day.
bool overlap(std::string_view a_first, std::string_view a_last, std::string_view b_first, std::string_view b_last) {
  return a_first <= b_last && b_first <= a_last;
}
bool overlap(const ArchivedWeek& a, const ArchivedWeek& b) {
  return overlap(a.first_day, a.last_day, b.first_day, b.last_day);
}

std::string week_of(std::string_view first, std::string_view last) {
  return shown_date(first) + std::string(text::to) + shown_date(last);
}

// "DD/MM" of a day's key "MMDD".
std::string day_of_key(std::string_view key) {
  if (key.size() != 4) return std::string(key);
  return std::string(key.substr(2, 2)) + "/" + std::string(key.substr(0, 2));
}

// The day number of a stamp's UTC date ("YYYY-MM-DDTHH:MM:SSZ").
std::int64_t utc_day_of(std::string_view stamp) { return day_number(stamp.substr(0, 10)); }

// The UTC day the rebuild is made on, as the run dates what it makes.
std::int64_t today_utc() { return utc_day_of(utc_stamp(generation_time())); }

// A period longer than the log's day table holds.
bool longer_than_a_log(std::string_view first, std::string_view last) {
  return day_number(last) - day_number(first) + 1 > max_period_days;
}

// A week whose last day comes after the day after the UTC day of its "generated".
bool ends_after_made(std::string_view last, std::string_view generated) {
  return day_number(last) > utc_day_of(generated) + 1;
}

// Rules (c) and (d) of a week read whole; empty when it passes them.
std::string period_cause(const ArchivedWeek& w, std::string_view name, std::int64_t today) {
  if (w.first_day.empty() || w.last_day.empty() || w.generated.empty()) return std::string(text::date_missing);
  if (w.first_day != name.substr(0, 10)) return std::string(text::name_not_first_day);
  if (w.first_day > w.last_day) return std::string(text::first_after_last);
  if (longer_than_a_log(w.first_day, w.last_day)) return std::string(text::longer_than_36_days);
  if (ends_after_made(w.last_day, w.generated)) return std::string(text::ends_after_it_was_made);
  if (utc_day_of(w.generated) > today + 1) return std::string(text::made_in_the_future);
  return "";
}

// Rules (e) and (f) over candidates that passed (a)-(d) (those with a cause set stay as
// they are): the cause of each left out, and the archive's BBS (empty when no candidate
// passes (a)-(d)).
struct Decision {
  std::vector<std::string> causes;  // by candidate; empty: admitted
  std::string bbs;
};

Decision decide(const std::vector<const Candidate*>& candidates) {
  Decision d;
  d.causes.resize(candidates.size());
  // The candidates come in name order, which is the order of their first days.
  std::map<std::string, std::size_t> count;
  std::vector<std::string> order;
  for (const Candidate* c : candidates) {
    if (!c->cause.empty()) continue;
    if (count[c->week.bbs]++ == 0) order.push_back(c->week.bbs);
  }
  std::size_t most = 0;
  for (const std::string& bbs : order) {
    if (count[bbs] > most) {
      most = count[bbs];
      d.bbs = bbs;
    }
  }
  std::vector<bool> passes(candidates.size(), false);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& c = *candidates[i];
    if (!c.cause.empty()) {
      d.causes[i] = c.cause;
    } else if (c.week.bbs != d.bbs) {
      d.causes[i] = std::string(text::other_bbs_start) + c.week.bbs + std::string(text::other_bbs_end);
    } else {
      passes[i] = true;
    }
  }
  // Of weeks that overlap, none stands: which of them holds the true figures nobody can say.
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    for (std::size_t j = 0; passes[i] && j < candidates.size(); ++j) {
      if (j != i && passes[j] && overlap(candidates[i]->week, candidates[j]->week)) {
        d.causes[i] = std::string(text::overlaps) + candidates[j]->week.source;
        break;
      }
    }
  }
  return d;
}

// Reads a stored document into bytes; the cause that keeps it out, empty when it is read.
// The bytes go straight into the document, whose room is kept from one document to the
// next: the files of an archive are read once, and copied nowhere. One byte more than the
// size the file had at its open is asked for, so a file that grew meanwhile is read on to
// its end.
std::string read_document(const platform::Folder& folder, const std::string& name, std::string& bytes,
                          struct stat& st) {
  const int fd = folder.open_read(name, &st);
  if (fd < 0) {
    // The folder's files are never opened through a link: the open says it is one.
    if (errno == ELOOP) return std::string(text::symbolic_link);
    return std::string(platform::open_read_cause(errno));
  }
  std::string cause;
  std::size_t have = 0;
  std::size_t want = st.st_size < 0 ? 1 : static_cast<std::size_t>(st.st_size) + 1;
  for (;;) {
    want = std::min(want, max_logbook_bytes + 1 - have);
    if (bytes.size() < have + want) bytes.resize(have + want);
    const ssize_t got = platform::read_full(fd, bytes.data() + have, want);
    if (got < 0) {
      cause = platform::french_cause(errno);
      break;
    }
    have += static_cast<std::size_t>(got);
    // One byte past the largest document is enough for the reader to refuse it.
    if (have > max_logbook_bytes) break;
    if (static_cast<std::size_t>(got) < want) break;
    want = 65536;
  }
  platform::close(fd);
  bytes.resize(have);
  return cause;
}

bool older(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

bool year_trusted(const std::string& last_date, const std::string& file_day) {
  if (file_day.empty() || !is_iso_date(last_date) || !is_iso_date(file_day)) return true;
  return day_number(file_day) - day_number(last_date) <= trusted_file_days;
}

std::string period_refusal(const NewWeek& w) {
  if (w.first_date.empty()) return std::string(text::day_start) + w.first_key + std::string(text::day_end);
  if (w.last_date.empty()) return std::string(text::day_start) + w.last_key + std::string(text::day_end);
  if (!year_trusted(w.last_date, w.file_day)) {
    return std::string(text::year_of_week) + day_of_key(w.first_key) + std::string(text::to) + day_of_key(w.last_key) +
           std::string(text::year_from_file) + shown_date(w.file_day) + std::string(text::give_the_year);
  }
  if (w.first_date > w.last_date) return std::string(text::first_after_last);
  if (longer_than_a_log(w.first_date, w.last_date)) {
    return std::string(text::period_start) + week_of(w.first_date, w.last_date) + std::string(text::period_too_long);
  }
  if (w.generated.size() < 10 || ends_after_made(w.last_date, w.generated)) {
    return std::string(text::week_start) + week_of(w.first_date, w.last_date) + std::string(text::ends_after_made) +
           shown_date(local_date_of_stamp(w.generated)) + std::string(text::right_year);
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

struct History::Impl {
  platform::Folder folder;
  std::vector<Candidate> candidates;  // in name order
  std::int64_t today = 0;

  void open(const std::string& dir, bool make_when_missing) {
    std::string link;
    const int e = folder.open(dir, make_when_missing, &link);
    if (e == -1) throw HistoryRefused{dir, std::string(text::foreign_link) + link, refused_week};
    if (e != 0) throw IoFailure{dir, e};
    // The lock that keeps a second run off this folder to the end of the rebuild; the
    // current directory's, which the run holds already, serves when it is that one.
    if (!folder.is_current_directory() && folder.lock() != 0) {
      if (errno == EWOULDBLOCK) throw HistoryRefused{folder.path(), std::string(text::folder_busy), refused_busy};
      throw IoFailure{folder.path(), errno};
    }
  }

  void replace(const std::string& name, std::string_view bytes) const {
    if (const int e = folder.replace_file(name, bytes)) throw IoFailure{folder.shown(name), e};
  }

  // Every candidate read, one after the other in the folder's order, with one reader.
  void scan() {
    std::vector<std::string> entries;
    if (folder.list(entries) != 0) throw IoFailure{folder.path(), errno};
    today = today_utc();
    LogbookReader reader;
    std::string bytes;
    for (const std::string& name : entries) {
      if (!candidate_name(name)) continue;
      Candidate& c = candidates.emplace_back();
      c.week.source = name;
      struct stat st;
      c.cause = read_document(folder, name, bytes, st);
      if (!c.cause.empty()) continue;
      try {
        Logbook book = reader.read_in_place(bytes);
        const std::string page = page_of(name);
        struct timespec page_time {};
        const bool page_there = folder.modified_at(page, page_time);
        c = candidate_of(book.heading, book.reports, name, page_there ? page : std::string());
        c.cause = period_cause(c.week, name, today);
        // A page missing, or older than its data (left so by a run stopped between the
        // two renames), is made again from the data once the week is admitted.
        if (c.cause.empty() && (!page_there || older(page_time, st.st_mtim))) {
          c.book = std::make_unique<Logbook>(std::move(book));
        }
      } catch (const LogbookFault& fault) {
        c.cause = fault.cause;
      }
    }
  }

  std::vector<const Candidate*> all() const {
    std::vector<const Candidate*> out;
    out.reserve(candidates.size());
    for (const Candidate& c : candidates) out.push_back(&c);
    return out;
  }

  Candidate* named(const std::string& name) {
    for (Candidate& c : candidates) {
      if (c.week.source == name) return &c;
    }
    return nullptr;
  }
};

History::History(const std::string& dir, bool make_when_missing) : impl_(std::make_unique<Impl>()) {
  impl_->open(dir, make_when_missing);
  impl_->scan();
}

History::~History() = default;

void History::store(const NewWeek& w) {
  Impl& h = *impl_;
  if (std::string cause = period_refusal(w); !cause.empty()) throw HistoryRefused{"", std::move(cause), refused_week};
  const std::string name = w.first_date + ".json";
  const std::string self = std::string(text::week_start) + week_of(w.first_date, w.last_date);
  auto refuse = [](std::string cause) { throw HistoryRefused{"", std::move(cause), refused_week}; };
  // A week is replaced only by one that ends on the same day or later (a mid-week run,
  // then the whole week), whether the one stored is admitted or not.
  const Candidate* same_day = h.named(name);
  if (same_day != nullptr && same_day->cause.empty() && same_day->week.last_day > w.last_date) {
    refuse(self + std::string(text::ends_before_stored) + week_of(same_day->week.first_day, same_day->week.last_day) +
           std::string(text::already_stored));
  }
  // The folder as the rebuild would find it, the week in the place of its first day's.
  Candidate mine = candidate_of(*w.heading, *w.reports, name, page_of(name));
  const std::vector<const Candidate*> before = h.all();
  const Decision was = decide(before);
  std::vector<const Candidate*> after;
  std::size_t at = 0;
  bool placed = false;
  for (const Candidate* c : before) {
    if (!placed && c->week.source >= name) {
      at = after.size();
      after.push_back(&mine);
      placed = true;
      if (c->week.source == name) continue;
    }
    after.push_back(c);
  }
  if (!placed) {
    at = after.size();
    after.push_back(&mine);
  }
  const Decision will = decide(after);
  // Stored, it must be admitted, and every week admitted before it must stay so.
  bool kept = will.causes[at].empty();
  for (std::size_t i = 0; kept && i < before.size(); ++i) {
    const auto j = std::find(after.begin(), after.end(), before[i]);
    if (j != after.end() && was.causes[i].empty() && !will.causes[static_cast<std::size_t>(j - after.begin())].empty()) {
      kept = false;
    }
  }
  if (kept) {
    // The data first: a page is never newer than data of another run, and a page found
    // older than its data is made again from it.
    h.replace(name, w.json);
    h.replace(page_of(name), stored_page(w.html));
    mine.cause.clear();
    if (Candidate* old = h.named(name)) {
      *old = std::move(mine);
    } else {
      h.candidates.insert(h.candidates.begin() + static_cast<std::ptrdiff_t>(at), std::move(mine));
    }
    return;
  }
  const std::string& archive_bbs = !was.bbs.empty() && was.bbs != w.bbs ? was.bbs : will.bbs;
  if (archive_bbs != w.bbs) {
    refuse(std::string(text::week_of_bbs) + w.bbs + std::string(text::archive_of_bbs) + archive_bbs +
           std::string(text::new_call_new_folder));
  }
  // A week admitted that it overlaps is named as stored; else a file of the folder that the
  // rebuild would leave out with it, named by its file name.
  for (std::size_t i = 0; i < before.size(); ++i) {
    const Candidate& c = *before[i];
    if (c.week.source != name && was.causes[i].empty() && overlap(c.week, mine.week)) {
      refuse(self + std::string(text::overlaps_stored) + week_of(c.week.first_day, c.week.last_day) +
             std::string(text::already_stored));
    }
  }
  for (std::size_t i = 0; i < after.size(); ++i) {
    const Candidate& c = *after[i];
    if (i != at && c.cause.empty() && c.week.bbs == will.bbs && overlap(c.week, mine.week)) {
      refuse(self + std::string(text::overlaps_stored) + week_of(c.week.first_day, c.week.last_day) +
             std::string(text::overlaps_file_start) + c.week.source + std::string(text::overlaps_file_end));
    }
  }
  refuse(will.causes[at]);
}

bool History::remove(const std::string& date) {
  bool any = false;
  for (const std::string& name : {date + ".json", date + ".html"}) {
    const int e = impl_->folder.remove(name);
    if (e == ENOENT) continue;
    if (e != 0) throw IoFailure{impl_->folder.shown(name), e};
    any = true;
  }
  auto& cs = impl_->candidates;
  cs.erase(std::remove_if(cs.begin(), cs.end(), [&](const Candidate& c) { return c.week.source == date + ".json"; }),
           cs.end());
  return any;
}

std::vector<Listed> History::list() const {
  const std::vector<const Candidate*> all = impl_->all();
  const Decision d = decide(all);
  std::vector<Listed> out;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Candidate& c = *all[i];
    Listed l;
    l.name = c.week.source;
    if (c.read) {
      l.first_day = c.week.first_day;
      l.last_day = c.week.last_day;
      l.bbs = c.week.bbs;
      l.connections = std::to_string(c.week.total().connections);
    }
    l.status = d.causes[i].empty() ? std::string(text::admitted) : d.causes[i];
    out.push_back(std::move(l));
  }
  return out;
}

Archive History::admitted() const {
  const std::vector<const Candidate*> all = impl_->all();
  const Decision d = decide(all);
  Archive archive;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (d.causes[i].empty()) {
      archive.fold(*all[i]);
    } else {
      archive.set_aside.push_back(SetAside{all[i]->week.source, d.causes[i]});
    }
  }
  return archive;
}

Archive History::rebuild() {
  Impl& h = *impl_;
  // The pages to make again are those of weeks admitted.
  {
    const std::vector<const Candidate*> all = h.all();
    const Decision d = decide(all);
    for (std::size_t i = 0; i < all.size(); ++i) {
      Candidate& c = h.candidates[i];
      if (!d.causes[i].empty() || !c.book) continue;
      const std::string page = page_of(c.week.source);
      h.replace(page, stored_page(logbook_html(c.book->heading, c.book->reports)));
      c.book.reset();
      c.week.page = page;
    }
  }
  Archive archive = admitted();
  h.replace("semaines.csv", weeks_csv(archive));
  h.replace("index.html", index_html(archive));
  // The new names reach the disk before the lock goes: the descriptors kept for that sync
  // share the folder's lock, which is let go only once they are closed.
  std::string renamed;
  if (const int e = platform::sync_directories(&renamed)) throw IoFailure{renamed, e};
  return archive;
}

Archive update_history(const std::string& dir, const NewWeek* week) {
  // A week that is no sound period is refused before the folder is even made.
  if (week != nullptr) {
    if (std::string cause = period_refusal(*week); !cause.empty()) throw HistoryRefused{"", std::move(cause), refused_week};
  }
  History history(dir, true);
  if (week != nullptr) history.store(*week);
  return history.rebuild();
}

}  // namespace vk::history
