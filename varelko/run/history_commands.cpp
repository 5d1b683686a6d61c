// The history's own commands: --import, --list and --remove, with no screen.

#include <optional>
#include <string>
#include <tuple>

#include "common/calendar.h"
#include "history/history.h"
#include "history/history_texts.h"
#include "messages.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "report/outputs.h"
#include "run.h"
#include "run_steps.h"

namespace vk {

namespace {

std::string history_line(const std::string& dir) {
  return std::string(msg::history_done_start) + dir + std::string(msg::history_done_end) + "\n";
}

// The week of one log, made as a run makes it, no file written: the models in r.models.
void make_week(Run& r) {
  r.state = RunState{};
  r.models.clear();
  r.refused_line_number = 0;
  const std::unique_ptr<Accounting> accounting = report_ports(r);
  r.state.current_port = all_ports_slot;
  accounting->show_all_ports();
  end_scope(*r.tables, 0, r.state.current_port);
  r.current_file = "LOG.T";
  make_report(r, 0);
}

// The week stored before in the same command: its period, and the log it came from.
struct StoredBefore {
  std::string first_date, last_date, log;
};

// One log of --import: its week made and stored, or refused with its cause; its line on
// out, and its line for standard error in r.notes when refused. False when refused.
bool import_log(Run& r, history::History& h, const std::string& word, std::optional<StoredBefore>& before,
                std::string& out) {
  r.options.log_word = word;
  r.log_name.clear();
  std::string file, cause;
  try {
    make_week(r);
  } catch (const FatalError& e) {
    std::tie(file, cause) = fatal_cause(r, e);
  } catch (const IoFailure& e) {
    file = e.file;
    cause = io_cause(e);
  }
  if (r.log_name.empty()) r.log_name = normalise_log_name(word);
  r.reader.close();
  if (cause.empty()) {
    const LogbookHeading heading = week_heading(r);
    r.current_file = r.log_name;
    const std::string data = logbook_json(heading, r.models), page = logbook_html(heading, r.models);
    const history::NewWeek week = new_week(r, heading, data, page);
    file = r.log_name;
    cause = history::period_refusal(week);
    if (cause.empty() && before && week.last_date < before->last_date) {
      cause = std::string(history::text::week_start) + shown_date(week.first_date) + std::string(history::text::to) +
              shown_date(week.last_date) + std::string(history::text::ends_before_log) + before->log +
              std::string(history::text::stored_before_it);
    }
    if (cause.empty()) {
      r.current_file = *r.options.history_dir;
      try {
        h.store(week);
        before = StoredBefore{week.first_date, week.last_date, r.log_name};
        out += std::string(history::text::log_line_start) + r.log_name + std::string(history::text::log_stored_start) +
               shown_date(week.first_date) + std::string(history::text::to) + shown_date(week.last_date) +
               std::string(history::text::log_stored_end) + "\n";
        return true;
      } catch (const history::HistoryRefused& refused) {
        cause = refused.cause;
      }
    }
  }
  out += std::string(history::text::log_line_start) + r.log_name + std::string(history::text::log_refused) + cause +
         std::string(history::text::log_refused_end) + "\n";
  r.notes += diagnostic_line(file.empty() ? r.log_name : file, cause);
  return false;
}

int import_logs(Run& r, std::string& out) {
  read_config(r.config, r.reader);
  r.write_files = false;
  const std::string& dir = *r.options.history_dir;
  r.current_file = dir;
  history::History h(dir, true);
  std::optional<StoredBefore> before;
  bool all_stored = true;
  for (const std::string& word : r.options.log_words) all_stored = import_log(r, h, word, before, out) && all_stored;
  r.current_file = dir;
  note_set_aside(r, h.rebuild());
  out += history_line(dir);
  return all_stored ? 0 : history::refused_week;
}

// --list: one line per stored file that may be a week, its fields apart by tabs.
int list_weeks(Run& r, std::string& out) {
  const history::History h(*r.options.history_dir, false);
  for (const history::Listed& l : h.list()) {
    bool first = true;
    for (const std::string* f : {&l.name, &l.first_day, &l.last_day, &l.bbs, &l.connections, &l.status}) {
      if (!first) out += '\t';
      first = false;
      out += platform::without_controls(*f);
    }
    out += '\n';
  }
  return 0;
}

// --remove: the week's two files taken out through the open folder, then the rebuild.
int remove_week(Run& r, std::string& out, std::string* diagnostic) {
  const std::string& dir = *r.options.history_dir;
  history::History h(dir, false);
  const std::string shown = shown_date(r.options.remove_date);
  if (!h.remove(r.options.remove_date)) {
    if (diagnostic != nullptr) {
      *diagnostic = diagnostic_line(dir, std::string(history::text::no_week_start) + shown +
                                             std::string(history::text::no_week_end));
    }
    return history::refused_week;
  }
  note_set_aside(r, h.rebuild());
  out += std::string(history::text::removed_start) + shown + std::string(history::text::removed_end) + "\n";
  out += history_line(dir);
  return 0;
}

}  // namespace

int run_history_command(const Options& options, std::string& out, std::string* diagnostic, std::string* notes) {
  // No screen: what the run would draw goes to a console nobody sees.
  Console unseen;
  std::unique_ptr<Run> run;
  try {
    run = std::make_unique<Run>(unseen);
  } catch (const std::bad_alloc&) {
    if (diagnostic != nullptr) *diagnostic = io_diagnostic(IoFailure{std::string(config_name), ENOMEM});
    return ENOMEM;
  }
  Run& r = *run;
  r.options = options;
  int status = 0;
  try {
    const DirectoryLock lock;
    switch (options.mode) {
      case Options::Mode::import: status = import_logs(r, out); break;
      case Options::Mode::list: status = list_weeks(r, out); break;
      default: status = remove_week(r, out, diagnostic); break;
    }
  } catch (const DirectoryBusy&) {
    if (diagnostic != nullptr) *diagnostic = diagnostic_line("", msg::diag_busy);
    status = 75;
  } catch (const history::HistoryRefused& refused) {
    if (diagnostic != nullptr) *diagnostic = diagnostic_line(refused.about, refused.cause);
    status = refused.status;
  } catch (const FatalError& e) {
    if (diagnostic != nullptr) *diagnostic = fatal_diagnostic(r, e);
    status = 1;
  } catch (const IoFailure& e) {
    if (diagnostic != nullptr) *diagnostic = io_diagnostic(e);
    status = io_status(e);
  } catch (const std::bad_alloc&) {
    const IoFailure e{r.current_file, ENOMEM};
    if (diagnostic != nullptr) *diagnostic = io_diagnostic(e);
    status = io_status(e);
  }
  platform::sync_directories();
  if (notes != nullptr) *notes = r.notes;
  return status;
}

}  // namespace vk
