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

// A file of the folder that was left out, and why (code page 437).
struct SetAside {
  std::string file;
  std::string cause;
};

// The archive holder: every admitted week folded in, oldest first. The index and
// semaines.csv are rendered from it alone.
class Archive {
 public:
  // A week's models folded in: what the pages show of each report, its users' and
  // stations' figures added to the archive's. Weeks come oldest first.
  void fold(const Logbook& week, std::string source, std::string page);
  // A week's figures taken as they are, for tests of the renderers.
  void fold(ArchivedWeek week) { weeks.push_back(std::move(week)); }
  void add_user(const std::string& call_sign, std::int64_t connections, std::int64_t minutes);
  void add_station(const std::string& call_sign) { stations.insert(call_sign); }

  std::vector<ArchivedWeek> weeks;  // oldest first, no two sharing a day, all of one BBS
  std::map<std::string, Standing> users;  // LOG.T's rows of every week, "Autres" left out
  std::set<std::string> stations;         // LOG.T's neighbouring BBSs, "Autres" left out
  std::vector<SetAside> set_aside;  // in the order of their names
};

// The largest stored document read.
constexpr std::size_t max_document_bytes = max_logbook_bytes;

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
std::string storing_refusal(const NewWeek& week, const std::vector<ArchivedWeek>& admitted);

// The week's page as it is stored: LOG.html with a link back to the index.
std::string stored_page(std::string_view page);

// The run's part: with a week, stores it in dir under its first day (or throws
// HistoryRefused, nothing changed); then rebuilds index.html and semaines.csv from the
// weeks admitted. dir is made when missing. Returns the files left out.
std::vector<SetAside> update_history(const std::string& dir, const NewWeek* week);

}  // namespace vk::history
