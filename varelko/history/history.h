#pragma once
// The history of the weeks: every week's LOG.json and LOG.html kept in one folder under
// the date of the week's first day, and the folder's index.html and semaines.csv made
// again from the stored weeks alone at every run. The stored documents are the only
// source: the index of a folder is the same bytes whether it was made by the week's run
// or by a rebuild later on, on this machine or another.
//
// A stored document may have been put there by anyone: it is read back into the report
// models by LOG.json's one reader, which refuses whole, with its cause, any document
// that is not a week of ours in a version read here.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "report/logbook_reader.h"

namespace vk::history {

// What the index and semaines.csv show of one report of a stored week, from its model.
// Texts in code page 437, as the model holds them.
struct ReportFigures {
  std::string file;   // LOG.@ .. LOG.H, LOG.T
  char port = 'T';    // '@' .. 'H', 'T' for all ports
  std::string name;   // the port's name and label (empty for LOG.T)
  std::string label;
  std::int64_t connections = 0;
  std::int64_t minutes = 0;
  std::int64_t minutes_per_connection = 0;
  std::int64_t minutes_per_user = 0;
  std::int64_t users = 0;
  std::int64_t messages_read = 0;
  std::int64_t messages_killed = 0;
  std::int64_t forwarded = 0;         // messages sent to other BBSs
  std::int64_t fwd_received = 0;      // received by forward
  std::int64_t rev_received = 0;      // received by reverse forward
  std::int64_t refused = 0;
  std::int64_t hours[24] = {};        // connections per hour
};

// What the archive keeps of one admitted week: its period, its file and page, and the
// figures of its reports; its users and stations are folded into the archive's own.
struct ArchivedWeek {
  std::string source;     // the name of its .json in the folder
  std::string page;       // the name of its .html when the folder has it, else empty
  std::string first_day;  // "YYYY-MM-DD"
  std::string last_day;
  std::string generated;  // "YYYY-MM-DDTHH:MM:SSZ"
  std::string bbs;
  std::string log;
  std::vector<ReportFigures> reports;  // in the order of the document, LOG.T last
  const ReportFigures& total() const { return reports.back(); }
};

// A user's figures over the archive.
struct Standing {
  std::string call_sign;
  std::int64_t connections = 0;
  std::int64_t minutes = 0;
  std::int64_t weeks = 0;
};

// What a week brings to the archive: its figures, and LOG.T's users and stations ("Autres"
// left out), to be added to the archive's once the week is admitted.
struct WeekShare {
  ArchivedWeek week;
  std::vector<Standing> users;
  std::vector<std::string> stations;
};

// The share of a week from its models (LOG.T last, as the reader and the run give them),
// stored as source with its page beside it (empty when there is none).
WeekShare share_of(const LogbookHeading& heading, const std::vector<ReportModel>& reports, std::string source,
                   std::string page);

// A file of the folder that was left out, and why (code page 437).
struct SetAside {
  std::string file;
  std::string cause;
};

// The archive holder: every admitted week folded in, oldest first. The index and
// semaines.csv are rendered from it alone.
class Archive {
 public:
  // A week folded in: its figures, its users' and stations' added to the archive's.
  // Weeks come oldest first.
  void fold(const WeekShare& share);
  void add_user(const std::string& call_sign, std::int64_t connections, std::int64_t minutes);
  void add_station(const std::string& call_sign) { stations.insert(call_sign); }

  std::vector<ArchivedWeek> weeks;  // oldest first, no two sharing a day, all of one BBS
  std::map<std::string, Standing> users;  // LOG.T's rows of every week, "Autres" left out
  std::set<std::string> stations;         // LOG.T's neighbouring BBSs, "Autres" left out
  std::vector<SetAside> set_aside;  // in the order of their names
};

// The largest stored document read.
constexpr std::size_t max_document_bytes = max_logbook_bytes;

// The folder's index page and its table of the weeks, from the archive alone.
std::string index_html(const Archive& archive);
std::string weeks_csv(const Archive& archive);

// The week a run hands over: its LOG.json and LOG.html as written, the models they were
// written from, and what those say of it. The dates are "YYYY-MM-DD", empty when a day of
// the log is no date of its year; the keys are those days as the log writes them, "MMDD".
struct NewWeek {
  std::string_view json;
  std::string_view html;
  const LogbookHeading* heading = nullptr;
  const std::vector<ReportModel>* reports = nullptr;  // LOG.T last
  std::string first_date, last_date;
  std::string first_key, last_key;
  std::string bbs;
  std::string generated;  // "YYYY-MM-DDTHH:MM:SSZ"
  // The local day ("YYYY-MM-DD") of the log's modification time when that time gave the
  // days their year; empty when the operator gave the year.
  std::string file_day;
};

// The most days a log's day table holds, and so the longest period a week may span.
constexpr int max_period_days = 36;

// How many days after the week's last day a log's own date may stand for its year to be
// taken from it: a log keeps the date of its last line, a copy made without its dates
// takes the day it was made on.
constexpr int trusted_file_days = 7;

// Whether the year that a log's modification day (file_day) gives its last day can be
// trusted: that day at most a week after the last day.
bool year_trusted(const std::string& last_date, const std::string& file_day);

// The exit statuses of a run whose history is left as it was.
constexpr int refused_week = 65;
constexpr int refused_busy = 75;

// The folder was left exactly as it was: the week could not be stored (about empty: the
// log), a link of another user stood on its path, or another run was updating it
// (about: the folder). The cause in code page 437.
struct HistoryRefused {
  std::string about;
  std::string cause;
  int status;
};

// Why the week's period cannot be stored whatever the folder holds; empty when it can.
std::string period_refusal(const NewWeek& week);

// The week's page as it is stored: LOG.html with a link back to the index.
std::string stored_page(std::string_view page);

// One stored file that may be a week, as --list shows it: its fields as the file tells
// them (empty where it does not), and "admise" or the cause it is left out.
struct Listed {
  std::string name, first_day, last_day, bbs, connections, status;
};

// The folder of the history, held open and locked from its opening to the end of the
// object, every candidate (a name YYYY-MM-DD.json) read once when it is opened.
//
// A candidate is admitted when, in this order: (a) it is a regular file, never read
// through a link; (b) the reader takes it whole, every date there; (c) its first day is
// its name's date, on or before its last day, its period at most 36 days; (d) its last
// day is no later than the day after the UTC date it was made, and that no later than the
// day after today's (UTC, so no time zone changes anything); (e) its BBS is the
// archive's, that of the most candidates passing (a)-(d), on a tie that of the oldest of
// them; (f) it shares no day with another candidate passing (a)-(e).
class History {
 public:
  // Opens dir (its last name made when missing, when asked) and locks it, or throws
  // HistoryRefused (another user's link on its path, another run on it) or IoFailure.
  History(const std::string& dir, bool make_when_missing);
  ~History();
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  // Stores the week, its data then its page, when the rebuild would admit it and every
  // week admitted before it (the one of its first day replaced), and no candidate of its
  // first day passing (a)-(d) ends later; otherwise throws HistoryRefused (status 65),
  // the folder as it was. A failure writing is an IoFailure.
  void store(const NewWeek& week);
  // Removes the week of date ("YYYY-MM-DD"): its .json and .html, links themselves.
  // False when neither is there.
  bool remove(const std::string& date);
  // Every candidate, in name order.
  std::vector<Listed> list() const;
  // The weeks admitted, as the rebuild would fold them, the folder left as it is.
  Archive admitted() const;
  // Writes again the pages of admitted weeks that are missing or older than their data,
  // then semaines.csv and index.html, and puts the new names on the disk: the archive.
  Archive rebuild();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A run's part in one call: the week (when given) stored, then the rebuild; dir is made
// when missing. The archive the folder's files were made from.
Archive update_history(const std::string& dir, const NewWeek* week);

}  // namespace vk::history
