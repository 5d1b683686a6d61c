#pragma once
// The steps of a run that the history's own commands (--import, --list, --remove) take
// too: the run's state, a log read into the models of its reports, and the lines and
// statuses of its failures. For run.cpp and history_commands.cpp alone.

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command_line.h"
#include "common/failure.h"
#include "common/log_line.h"
#include "common/types.h"
#include "config.h"
#include "console.h"
#include "history/history.h"
#include "platform/files.h"
#include "reader.h"
#include "report/model.h"
#include "report/outputs.h"
#include "stats/accounting.h"
#include "stats/tables.h"

namespace vk {

// Everything one run holds.
struct Run {
  explicit Run(Console& c) : console(c), tables(std::make_unique<Tables>()) {}
  Console& console;
  Config config;
  RunState state;
  std::unique_ptr<Tables> tables;
  LogLine line;
  LineReader reader;
  std::string log_name;  // as messages show it
  std::uint64_t log_bytes = 0;  // what the pre-scan read of it, and every pass reads
  std::uint64_t log_hash = 0;   // the hash of those bytes
  // The file being read or written: the one a failure of memory is reported on.
  std::string current_file = std::string(config_name);
  Options options;
  // The line that error 7 refused, counted from 1 as an editor counts; 0 when unknown.
  std::uint64_t refused_line_number = 0;
  std::vector<ReportModel> models;  // of every report written, for LOG.html and LOG.json
  std::vector<ReportModel>* models_wanted() {
    return options.html || options.json ? &models : nullptr;
  }
  std::string notes;  // the stored files of the history left out, for standard error
  // Why the history was left as it was: what it names on standard error, the cause, the
  // exit status; status 0 when it was updated.
  history::HistoryRefused history_refused{"", "", 0};
  // The local day ("YYYY-MM-DD") of the log's modification time when that time gives the
  // days their year; empty when --year gives it.
  std::string file_day;
  // False for --import: the week is made, and no report, page or data written.
  bool write_files = true;
  // The weeks of the history as the run left them, for the ports gone quiet.
  history::Archive archive;
};

// The lock on the current directory, held for the whole run, so that two runs never
// write the same reports at once.
class DirectoryLock {
 public:
  DirectoryLock() : fd_(platform::lock_directory(".")) {
    if (fd_ < 0) {
      if (errno == EWOULDBLOCK) throw DirectoryBusy{};
      throw IoFailure{".", errno};
    }
  }
  ~DirectoryLock() { platform::unlock_directory(fd_); }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  int fd_;
};

// A line for standard error: "varelko : FILE : CAUSE", or "varelko : CAUSE" when no file
// is concerned.
std::string diagnostic_line(std::string_view file, std::string_view cause);

// The log read twice, the pre-scan then the accounting of every port, and the report of
// each port made from it (written, or for --import its model only kept); the accounting,
// for LOG.T.
std::unique_ptr<Accounting> report_ports(Run& r);
// The report of the scope: written as its file and its model kept, or, for --import,
// only its model kept.
void make_report(Run& r, int scope);

// What LOG.html, LOG.json and the history say of the run beside its reports, and the week
// the history stores from its data, page and models.
LogbookHeading week_heading(const Run& r);
history::NewWeek new_week(const Run& r, const LogbookHeading& heading, std::string_view data, std::string_view page);
// The stored files the rebuild left out, each named with the command that takes it out.
void note_set_aside(Run& r, const history::Archive& archive);

// An input/output failure: its cause, its exit status and its line for standard error;
// a numbered error: its file and cause, and its line.
std::string_view io_cause(const IoFailure& failure);
int io_status(const IoFailure& failure);
std::string io_diagnostic(const IoFailure& e);
std::pair<std::string, std::string> fatal_cause(const Run& r, const FatalError& e);
std::string fatal_diagnostic(const Run& r, const FatalError& e);

}  // namespace vk
