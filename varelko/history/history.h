#pragma once
// The history of the weeks: every week's LOG.json and LOG.html kept in one folder under
// the date of the week's first day, and the folder's index.html and semaines.csv made
// again from the stored weeks alone at every run. The stored documents are the only
// source: the index of a folder is the same bytes whether it was made by the week's run
// or by a rebuild later on, on this machine or another.
//
// A stored document may have been put there by anyone: it is read with limits on its
// size, its nesting, its texts and its numbers, and one that is not a week of ours in a
// version read here is set aside with its cause, never read in part.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk::history {

// The figures of one report of a stored week that the history shows.
struct ReportWeek {
  std::string file;   // LOG.@ .. LOG.H, LOG.T
  char port = 'T';    // '@' .. 'H', 'T' for all ports
  std::string name;   // the port's name and label (UTF-8; empty for LOG.T)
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

// One user row of the all-ports report.
struct UserWeek {
  std::string call_sign;
  std::int64_t connections = 0;
  std::int64_t minutes = 0;
};

// One stored week.
struct Week {
  std::string source;     // the name of its .json in the folder
  std::string page;       // the name of its .html when the folder has it, else empty
  std::string first_day;  // "YYYY-MM-DD"
  std::string last_day;
  std::string generated;  // "YYYY-MM-DDTHH:MM:SSZ"
  std::string bbs;
  std::string log;
  std::int64_t lines = 0;
  std::vector<ReportWeek> reports;  // in the order of the document, LOG.T among them
  std::size_t all_ports = 0;        // the index of LOG.T in reports
  std::vector<UserWeek> users;      // LOG.T's rows, the "Autres" row left out
  std::vector<std::string> stations;  // LOG.T's neighbouring BBSs, "Autres" left out
  const ReportWeek& total() const { return reports[all_ports]; }
};

// A file of the folder that was left out, and why (code page 437).
struct SetAside {
  std::string file;
  std::string cause;
};

struct Archive {
  std::vector<Week> weeks;  // oldest first, no two sharing a day, all of one BBS
  std::vector<SetAside> set_aside;  // in the order of their names
};

// The largest stored document read; a week of ours is well under a megabyte.
constexpr std::size_t max_document_bytes = 8u << 20;

// Reads one stored document. Throws JsonFault when it is not a week of ours in a
// version read here.
Week read_week(std::string_view document);

// The weeks of dir admitted, decided over every *.json before any is taken in: a regular
// file, never read through a link, named after its first day, a week of ours, ending no
// later than the day it was made on, of the BBS of the newest such week, and sharing no
// day with another such week. Every other *.json is left out with its cause. A folder
// that cannot be listed is an input/output failure naming it.
Archive load_archive(const std::string& dir);

// The folder's index page and its table of the weeks, from the archive alone.
std::string index_html(const Archive& archive);
std::string weeks_csv(const Archive& archive);

// The week a run hands over: its LOG.json and LOG.html as written, and what its models say
// of it. The dates are "YYYY-MM-DD", empty when a day of the log is no date of its year;
// the keys are those days as the log writes them, "MMDD".
struct NewWeek {
  std::string_view json;
  std::string_view html;
  std::string first_date, last_date;
  std::string first_key, last_key;
  std::string bbs;
  std::string generated;  // "YYYY-MM-DDTHH:MM:SSZ"
};

// The most days a log's day table holds, and so the longest period a week may span.
constexpr int max_period_days = 36;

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
// Why the week cannot be stored beside the weeks admitted; empty when it can.
std::string storing_refusal(const NewWeek& week, const std::vector<Week>& admitted);

// The week's page as it is stored: LOG.html with a link back to the index.
std::string stored_page(std::string_view page);

// The run's part: with a week, stores it in dir under its first day (or throws
// HistoryRefused, nothing changed); then rebuilds index.html and semaines.csv from the
// weeks admitted. dir is made when missing. Returns the files left out.
std::vector<SetAside> update_history(const std::string& dir, const NewWeek* week);

}  // namespace vk::history
