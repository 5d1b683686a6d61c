// The stored weeks: reading one, the folder's scan, and the run's update of the folder.

#include "history.h"

#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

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

// What a week brings to the archive: its figures, and its users and stations to be added
// to the archive's once it is admitted.
struct Candidate {
  ArchivedWeek week;
  std::vector<Standing> users;
  std::vector<std::string> stations;
  bool out = false;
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

// The reader gives LOG.T last, always there.
Candidate candidate_of(const Logbook& book, std::string source, std::string page) {
  Candidate c;
  const ReportModel& all = book.reports.back();
  c.week.source = std::move(source);
  c.week.page = std::move(page);
  c.week.first_day = all.first_date;
  c.week.last_day = all.last_date;
  c.week.generated = book.heading.generated;
  c.week.bbs = book.heading.bbs_call;
  c.week.log = book.heading.log_name;
  c.week.reports.reserve(book.reports.size());
  for (const ReportModel& m : book.reports) c.week.reports.push_back(figures_of(m));
  for (const UserFigures& u : all.user_rows) {
    if (!u.overflow) c.users.push_back(Standing{u.call_sign, u.counters[nbc], u.minutes, 1});
  }
  for (const StationFigures& st : all.stations) {
    if (!st.overflow) c.stations.push_back(st.call_sign);
  }
  return c;
}

void fold_candidate(Archive& a, Candidate&& c) {
  for (const Standing& u : c.users) a.add_user(u.call_sign, u.connections, u.minutes);
  for (const std::string& st : c.stations) a.add_station(st);
  a.weeks.push_back(std::move(c.week));
}

}  // namespace

void Archive::add_user(const std::string& call_sign, std::int64_t connections, std::int64_t minutes) {
  Standing& s = users[call_sign];
  s.call_sign = call_sign;
  s.connections += connections;
  s.minutes += minutes;
  s.weeks += 1;
}

void Archive::fold(const Logbook& week, std::string source, std::string page) {
  fold_candidate(*this, candidate_of(week, std::move(source), std::move(page)));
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
  int open_read(const std::string& name, struct stat* st) const { return folder_.open_read(name, st); }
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

std::string storing_refusal(const NewWeek& w, const std::vector<ArchivedWeek>& admitted) {
  if (std::string cause = period_refusal(w); !cause.empty()) return cause;
  const std::string self = std::string(text::week_start) + week_of(w.first_date, w.last_date);
  for (const ArchivedWeek& a : admitted) {
    if (a.first_day != w.first_date && overlap(a.first_day, a.last_day, w.first_date, w.last_date)) {
      return self + std::string(text::overlaps_stored) + week_of(a.first_day, a.last_day) +
             std::string(text::already_stored);
    }
  }
  for (const ArchivedWeek& a : admitted) {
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
// The bytes go straight into the document, whose room is kept from one document to the
// next: the files of an archive are read once, and copied nowhere. One byte more than the
// size the file had at its open is asked for, so a file that grew meanwhile is read on to
// its end.
std::string read_document(const HistoryFolder& folder, const std::string& name, std::string& bytes) {
  struct stat st;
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

// Admission over all candidates, oldest first: the BBS of the newest, no overlap.
Archive admitted_of(Archive archive, std::vector<Candidate> candidates) {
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
  std::vector<const ArchivedWeek*> overlapped(candidates.size(), nullptr);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    for (std::size_t j = 0; j < candidates.size() && !candidates[i].out && overlapped[i] == nullptr; ++j) {
      const ArchivedWeek &a = candidates[i].week, &b = candidates[j].week;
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
    if (!candidates[i].out && overlapped[i] == nullptr) fold_candidate(archive, std::move(candidates[i]));
  }
  std::sort(archive.set_aside.begin(), archive.set_aside.end(),
            [](const SetAside& a, const SetAside& b) { return a.file < b.file; });
  return archive;
}


// What one stored document gave: its candidate, or the cause that keeps it out, or the
// failure (memory running out) that ends the run.
struct Outcome {
  std::optional<Candidate> candidate;
  std::string cause;
  std::exception_ptr failure;
  // Of a document a worker could not take apart: its bytes and names, for another try.
  std::string bytes, source, page;
};

Outcome take_apart(LogbookReader& reader, std::string& bytes, std::string source, std::string page) {
  Outcome out;
  try {
    out.candidate = candidate_of(reader.read_in_place(bytes), std::move(source), std::move(page));
  } catch (const LogbookFault& fault) {
    out.cause = fault.cause;
  } catch (...) {
    out.failure = std::current_exception();
  }
  return out;
}

// The stored documents are read from the folder in one thread, one after the other in the
// folder's order, and taken apart by a few workers beside it, each with a parser of its
// own: parsing is most of a rebuild's time, and every file call stays where it was, in
// the same order. A process that cannot start a worker (its memory or its threads
// limited) takes each document apart itself, and a document that a worker found no memory
// for is taken apart again in the main thread once the workers and their parsers are gone,
// so that the run needs no more memory than it would alone. The workers hold every signal
// back, so a signal finds the thread whose handler removes the temporary files.
class DocumentWorkers {
 public:
  static constexpr unsigned most_workers = 4;

  DocumentWorkers(std::size_t slots, std::size_t documents) : outcomes_(slots) {
    const std::size_t cores = cores_of_this_thread();
    const std::size_t wanted =
        std::min<std::size_t>({most_workers, cores > 1 ? cores - 1 : 0, documents, workers_the_limits_allow()});
    if (wanted == 0) return;
    sigset_t all, before;
    sigfillset(&all);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigdelset(&all, s);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    try {
      readers_.reserve(wanted);
      threads_.reserve(wanted);
      for (std::size_t k = 0; k < wanted; ++k) {
        readers_.push_back(std::make_unique<LogbookReader>());
        threads_.emplace_back([this, r = readers_.back().get()] { work(*r); });
      }
    } catch (const std::exception&) {
      // No room for one more: those started serve.
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    for (std::size_t k = 0; k < 2 * threads_.size(); ++k) free_.emplace_back();
  }

  ~DocumentWorkers() { stop(); }

  // Under a limit of address space or data (ulimit -v, -d), the workers that leave the run
  // the room it has alone: each reserves a stack and a memory arena of its own, some 72 MiB
  // of address space before its parser's buffers.
  static std::size_t workers_the_limits_allow() {
    constexpr rlim_t alone = rlim_t{256} << 20, per_worker = rlim_t{128} << 20;
    rlim_t room = RLIM_INFINITY;
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
      struct rlimit limit {};
      if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) room = std::min(room, limit.rlim_cur);
    }
    if (room == RLIM_INFINITY) return most_workers;
    return room <= alone ? 0 : static_cast<std::size_t>(std::min<rlim_t>(most_workers, (room - alone) / per_worker));
  }

  // The processors the run may use, as taskset or a service's CPUAffinity leaves them.
  static std::size_t cores_of_this_thread() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<std::size_t>(CPU_COUNT(&set));
  }
  DocumentWorkers(const DocumentWorkers&) = delete;
  DocumentWorkers& operator=(const DocumentWorkers&) = delete;

  // The room to read the next document into: waits while every room is being taken apart.
  std::string room() {
    if (threads_.empty()) return std::move(own_room_);
    std::unique_lock<std::mutex> hold(mutex_);
    freed_.wait(hold, [this] { return !free_.empty(); });
    std::string bytes = std::move(free_.back());
    free_.pop_back();
    return bytes;
  }

  // The document read into bytes (a room) taken apart, into the outcome of its slot.
  void take(std::size_t slot, std::string bytes, std::string source, std::string page) {
    if (threads_.empty()) {
      Outcome out = take_apart(own_reader(), bytes, std::move(source), std::move(page));
      if (out.failure) std::rethrow_exception(out.failure);
      outcomes_[slot] = std::move(out);
      own_room_ = std::move(bytes);
      return;
    }
    {
      std::lock_guard<std::mutex> hold(mutex_);
      jobs_.push_back(Job{slot, std::move(bytes), std::move(source), std::move(page)});
    }
    queued_.notify_one();
  }

  // The room of a document that was not taken apart, given back.
  void give_back(std::string bytes) {
    if (threads_.empty()) {
      own_room_ = std::move(bytes);
      return;
    }
    {
      std::lock_guard<std::mutex> hold(mutex_);
      free_.push_back(std::move(bytes));
    }
    freed_.notify_one();
  }

  // Every document taken apart: the outcomes, by slot (empty where nothing was taken).
  // Memory running out on a document of its own ends the run, as the first such document
  // in the folder's order.
  std::vector<Outcome>& outcomes() {
    stop();
    const bool again = std::any_of(outcomes_.begin(), outcomes_.end(), [](const Outcome& o) { return bool(o.failure); });
    if (again) {
      readers_.clear();
      std::vector<std::string>().swap(free_);
      for (Outcome& o : outcomes_) {
        if (!o.failure) continue;
        std::string bytes = std::move(o.bytes);
        Outcome out = take_apart(own_reader(), bytes, std::move(o.source), std::move(o.page));
        if (out.failure) std::rethrow_exception(out.failure);
        o = std::move(out);
      }
    }
    return outcomes_;
  }

 private:
  struct Job {
    std::size_t slot;
    std::string bytes, source, page;
  };

  LogbookReader& own_reader() {
    if (!own_reader_) own_reader_ = std::make_unique<LogbookReader>();
    return *own_reader_;
  }

  void work(LogbookReader& reader) {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> hold(mutex_);
        queued_.wait(hold, [this] { return !jobs_.empty() || closing_; });
        if (jobs_.empty()) return;
        job = std::move(jobs_.back());
        jobs_.pop_back();
      }
      Outcome out = take_apart(reader, job.bytes, job.source, job.page);
      {
        std::lock_guard<std::mutex> hold(mutex_);
        if (out.failure) {
          // Kept for the main thread; a new room in its place (empty: it takes no memory
          // until it is read into).
          out.bytes = std::move(job.bytes);
          out.source = std::move(job.source);
          out.page = std::move(job.page);
          job.bytes = std::string();
        }
        outcomes_[job.slot] = std::move(out);
        free_.push_back(std::move(job.bytes));
      }
      freed_.notify_one();
    }
  }

  void stop() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      closing_ = true;
    }
    queued_.notify_all();
    for (std::thread& t : threads_) {
      if (t.joinable()) t.join();
    }
  }

  std::vector<Outcome> outcomes_;
  std::vector<std::unique_ptr<LogbookReader>> readers_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable queued_, freed_;
  std::vector<Job> jobs_;
  std::vector<std::string> free_;
  bool closing_ = false;
  std::unique_ptr<LogbookReader> own_reader_;
  std::string own_room_;
};

Archive admitted_weeks(HistoryFolder& folder) {
  std::vector<std::string> entries;
  folder.list(entries);
  Archive archive;
  // As the shell's *.json: a name that begins with a full stop is not one of them.
  auto stored = [](const std::string& name) { return name[0] != '.' && ends_with(name, ".json"); };
  // The causes by slot, so the files left out keep the folder's order whoever found them.
  std::vector<std::string> causes(entries.size());
  {
    std::size_t documents = 0;
    for (const std::string& name : entries) documents += stored(name) && dated_name(name) ? 1 : 0;
    DocumentWorkers workers(entries.size(), documents);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string& name = entries[i];
      if (!stored(name)) continue;
      if (!dated_name(name)) {
        causes[i] = text::name_not_first_day;
        continue;
      }
      std::string bytes = workers.room();
      std::string cause = read_document(folder, name, bytes);
      if (!cause.empty()) {
        causes[i] = std::move(cause);
        workers.give_back(std::move(bytes));
        continue;
      }
      const std::string page = name.substr(0, name.size() - 5) + ".html";
      // The entries come in byte order.
      workers.take(i, std::move(bytes), name,
                   std::binary_search(entries.begin(), entries.end(), page) ? page : std::string());
    }
    std::vector<Outcome>& outcomes = workers.outcomes();
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      Outcome& out = outcomes[i];
      if (!out.candidate) {
        if (!out.cause.empty()) causes[i] = std::move(out.cause);
        if (!causes[i].empty()) archive.set_aside.push_back(SetAside{entries[i], std::move(causes[i])});
        continue;
      }
      Candidate& c = *out.candidate;
      if (c.week.first_day != entries[i].substr(0, 10)) {
        archive.set_aside.push_back(SetAside{entries[i], std::string(text::name_not_first_day)});
        continue;
      }
      const std::string made_on = local_date_of_stamp(c.week.generated);
      if (made_on.empty() || c.week.last_day > made_on) {
        archive.set_aside.push_back(SetAside{entries[i], std::string(text::ends_after_made)});
        continue;
      }
      candidates.push_back(std::move(c));
    }
    return admitted_of(std::move(archive), std::move(candidates));
  }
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
