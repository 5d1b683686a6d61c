#include "korvidan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <string_view>
#include <vector>

#include "callsign.h"
#include "platform/causes.h"
#include "platform/files.h"
#include "platform/options.h"
#include "platform/terminal.h"
#include "messages.h"
#include "record.h"
#include "wrapping.h"

namespace kv {

namespace {

constexpr std::int32_t age_limit = 15552000;  // 180 days of 86400 seconds

// The scan reads INF.SYS a block of whole records at a time, and the rewrite gathers the
// records of INF.NEW into a block before writing them: a few hundred calls for a file of a
// million records, where one a record would cost more than all the rest of the run.
constexpr std::size_t block_records = 880;  // about a quarter megabyte

// Why the run ends on an error, for its line on standard error: the file concerned and
// the cause, in French (code page 437). Both are texts of the program or of the file
// layer, which last as long as it. Empty while nothing has failed.
struct Why {
  std::string_view file;
  std::string_view cause;
};

// What one run holds from its start to its summary.
struct RunState {
  // INF.SYS open for reading from ouvre_nomenc to the summary; -1 when closed.
  int fichi = -1;
  // INF.SYS as opened: INF.NEW gets its permission bits, owner and group, and the name
  // must still lead to this very file, unchanged, when INF.NEW is written.
  struct stat fichi_status {};
  std::string fichi_path;
  // The kept records in call-sign order, with nbindic and rejet.
  CallList list;
  Why why;
  // The scan's block, then the rewrite's: they never overlap. It lies in the run's own
  // value, off the heap, so the memory the run takes from the heap is its list alone.
  unsigned char block[block_records * record_size];
};

void failed(RunState& state, std::string_view file, std::string_view cause) { state.why = {file, cause}; }
void failed(RunState& state, std::string_view file, int error_number) {
  failed(state, file, platform::open_read_cause(error_number));
}

// The command line, by the convention both programs share: options anywhere until
// "--"; any other argument is ignored.
struct Options {
  bool check = false;    // --check: the scan and the summary, no question, no INF.NEW
  bool help = false;     // -h, --help, /?
  bool version = false;  // --version
  // A command line that cannot be run: the line that says why (without its line end).
  std::string usage_error;
};

enum : int { check_option = 256, version_option };

Options parse_options(int argc, const char* const* argv) {
  static const std::vector<platform::OptionSpec> specs = {
      {"check", false, check_option}, {"help", false, platform::help_option}, {"version", false, version_option}};
  using Kind = platform::Argument::Kind;
  Options o;
  for (const platform::Argument& a : platform::read_arguments(argc > 0 ? argc - 1 : 0, argc > 0 ? argv + 1 : argv, specs)) {
    if (a.kind == Kind::operand) continue;
    if (a.kind == Kind::option) {
      if (a.id == check_option) o.check = true;
      if (a.id == platform::help_option) o.help = true;
      if (a.id == version_option) o.version = true;
      continue;
    }
    // A command line that cannot be run: "korvidan : " and what is wrong, then the usage.
    o.usage_error = platform::diagnostic(msg::program_name, "", platform::misuse_text(a));
  }
  return o;
}

// Opens INF.SYS (found as DOS would, case ignored) into fichi, or writes the open
// failure message; false then.
bool ouvre_nomenc(RunState& state, Console& out, const std::string& dir) {
  state.fichi_path = platform::look_up(dir, "INF.SYS");
  state.fichi = platform::open_read(state.fichi_path, &state.fichi_status);
  if (state.fichi < 0) {
    failed(state, msg::sys_name, errno);
    state.fichi = -1;
    out.text(msg::open_error);
    return false;
  }
  return true;
}

void close_input(RunState& state) {
  if (state.fichi >= 0) {
    // INF.SYS was only read: a failed close loses nothing and changes nothing.
    platform::close(state.fichi);
    state.fichi = -1;
  }
}

void reject(CallList& list, Console& out, const inf_record& buffer, std::string_view why) {
  out.text(msg::reject_open);
  out.data(call_sign_text(buffer));
  out.text(why);
  list.rejet = plus_one(list.rejet);
}

// One record of the scan: rejected as not used for too long, filed, or rejected as
// incorrect (filing may still reject it as a duplicate). A check shows only what a
// cleaning would leave out.
void scan_record(CallList& list, Console& out, inf_record& buffer, std::int32_t record_number, std::int32_t now,
                 bool check_only) {
  // An overflow of the difference wraps, as on the BBS.
  const std::int32_t age = wrapping_difference(now, time_of_last_use(buffer));
  if (age > age_limit) {
    // An old record is rejected before its call sign is looked at: it shows as read.
    reject(list, out, buffer, msg::not_used);
  } else if (upper_case_and_validate_call_sign(buffer)) {
    insere(list, out, call_sign_text(buffer), record_number, !check_only);
  } else {
    // Shown as upper-casing left it.
    reject(list, out, buffer, msg::incorrect);
  }
}

struct ScanEnd {
  bool read_failed = false;
  // The bytes of a last partial record, which is no record.
  std::size_t part_record = 0;
};

// Every whole record of INF.SYS once, in file order, until the end of the file or a read
// failure.
ScanEnd scan(RunState& state, Console& out, inf_record& buffer, std::int32_t now, bool check_only) {
  std::int32_t record_number = 0;
  for (;;) {
    const ssize_t got = platform::read_full(state.fichi, state.block, sizeof state.block);
    if (got < 0) {
      failed(state, msg::sys_name, errno);
      return {true, 0};
    }
    const auto bytes = static_cast<std::size_t>(got);
    for (std::size_t at = 0; at + record_size <= bytes; at += record_size) {
      std::memcpy(buffer.data(), state.block + at, record_size);
      scan_record(state.list, out, buffer, record_number, now, check_only);
      record_number = plus_one(record_number);
    }
    // A block short of full is the end of the file.
    if (bytes < sizeof state.block) return {false, bytes % record_size};
  }
}

// The end of a check: nothing is asked and nothing written; the status tells whether a
// rewrite would leave records out, a cut record at the end among them.
int end_of_check(Console& out, const CallList& list, std::size_t part_record) {
  if (part_record != 0) {
    out.text(msg::part_record_start);
    out.number(static_cast<long>(part_record));
    out.text(msg::part_record_end);
  }
  return list.rejet != 0 || part_record != 0 ? exit_rejections : exit_ok;
}

// The question, until o, O, n or N; the end of the input is the answer n.
bool ask(Console& out, int in_fd) {
  bool yes = false;
  for (;;) {
    out.text(msg::question);
    out.flush();
    char c = 0;
    if (!platform::read_answer(in_fd, c)) break;
    if (c == 'o' || c == 'O') {
      yes = true;
      break;
    }
    if (c == 'n' || c == 'N') break;
  }
  // At a terminal the answer is one character of a typed line: the rest of the line
  // ("ui" of "oui") would otherwise be read by the shell as a command once the run
  // ends. Input from a file or a pipe is left as it is.
  if (platform::is_terminal(in_fd)) platform::discard_typed_input(in_fd);
  return yes;
}

// Whether the name INF.SYS still leads to the file that was scanned, as it was then: the
// same file (device and inode), the same size, the same time of its last change and of
// its last status change (which nobody can set back, as one may the other). When not,
// why is noted.
bool scanned_file_unchanged(RunState& state) {
  struct stat now {};
  if (platform::status(state.fichi_path, now) != 0) {
    failed(state, msg::sys_name, errno);
    return false;
  }
  const struct stat& then = state.fichi_status;
  const bool same = now.st_dev == then.st_dev && now.st_ino == then.st_ino && now.st_size == then.st_size &&
                    now.st_mtim.tv_sec == then.st_mtim.tv_sec && now.st_mtim.tv_nsec == then.st_mtim.tv_nsec &&
                    now.st_ctim.tv_sec == then.st_ctim.tv_sec && now.st_ctim.tv_nsec == then.st_ctim.tv_nsec;
  if (!same) failed(state, msg::sys_name, msg::cause_changed);
  return same;
}

// Whether a record read back holds the call sign kept for it (the record as read, its
// letters upper-cased as the scan did).
bool holds_call_sign(const inf_record& buffer, const call_node& node) {
  const std::string_view text = call_sign_text(buffer);
  const std::size_t length = ::strnlen(node.call_sign, sizeof node.call_sign);
  if (text.size() != length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != node.call_sign[i]) return false;
  }
  return true;
}

// INF.NEW is never more open than INF.SYS: the temporary file is its owner's alone until
// it has INF.SYS's owner and group (where the process may give them), then INF.SYS's
// permission bits, all before a record goes into it. false when the bits cannot be set.
bool give_permissions(RunState& state, int fd) {
  platform::set_owner(fd, state.fichi_status.st_uid, state.fichi_status.st_gid);
  if (platform::set_mode(fd, state.fichi_status.st_mode) != 0) {
    failed(state, msg::new_name, errno);
    return false;
  }
  return true;
}

// The kept records in call-sign order, each read again from INF.SYS by its number,
// repaired and written to the temporary file, with the progress every ten records.
// false on a failure, or when a record read back is not the one that was kept.
bool copy_records(RunState& state, Console& out, platform::Replacement& temporary, inf_record& buffer) {
  std::int32_t written = 0;
  std::size_t gathered = 0;  // bytes of the block not yet written
  auto write_gathered = [&] {
    const int e = temporary.write(state.block, gathered);
    gathered = 0;
    if (e != 0) failed(state, msg::new_name, e);
    return e == 0;
  };
  for (const call_node& node : state.list.nodes) {
    // In 64 bits: a 32-bit product would wrap past 2 GB and read another record.
    const off_t offset = static_cast<off_t>(node.record_number) * static_cast<off_t>(record_size);
    const ssize_t got = platform::read_at(state.fichi, buffer.data(), buffer.size(), offset);
    if (got < 0) {
      failed(state, msg::sys_name, errno);
      return false;
    }
    if (got != static_cast<ssize_t>(buffer.size()) || !holds_call_sign(buffer, node)) {
      failed(state, msg::sys_name, msg::cause_changed);
      return false;
    }
    check(buffer);
    std::memcpy(state.block + gathered, buffer.data(), record_size);
    gathered += record_size;
    if (gathered == sizeof state.block && !write_gathered()) return false;
    written = plus_one(written);
    if (written % 10 == 0) {
      out.text(msg::carriage_return);
      out.number(written);
      out.text(msg::progress_tail);
      out.show_progress();
    }
  }
  return gathered == 0 || write_gathered();
}

// Writes the kept records in call-sign order, each read again from INF.SYS and
// repaired, into a temporary file that becomes INF.NEW only once all are written, so
// a failure never leaves a short INF.NEW nor spoils the one already there. What goes
// into INF.NEW is what the scan checked: INF.SYS must be the file scanned, unchanged,
// before and after the records are copied, and each record read back must hold the
// call sign kept for it.
bool rewrite(RunState& state, Console& out, const std::string& dir, inf_record& buffer) {
  platform::Replacement temporary;
  bool ok = scanned_file_unchanged(state);
  if (ok) {
    if (const int e = temporary.create(platform::join(dir, "INF.NEW"), 0600); e != 0) {
      // Nothing was shown of the rewrite yet.
      failed(state, msg::new_name, e);
      out.text(msg::cannot_create);
      return false;
    }
    ok = give_permissions(state, temporary.fd()) && copy_records(state, out, temporary, buffer) &&
         scanned_file_unchanged(state);
  }
  // The records reach the disk before the new name points at them.
  if (ok) {
    if (const int e = temporary.commit(); e != 0) {
      failed(state, msg::new_name, e);
      ok = false;
    }
  }
  if (!ok) {
    temporary.abandon();
    out.text(msg::carriage_return);
    out.text(msg::cannot_create);
    return false;
  }
  // And so does the new name; INF.NEW is complete either way, so a failure here changes
  // nothing the operator can act on.
  platform::sync_directories();
  out.text(msg::carriage_return);
  return true;
}

void summary(Console& out, const CallList& list, bool created) {
  out.number(list.nbindic);
  out.text(msg::inserted_tail);
  out.number(list.rejet);
  out.text(msg::rejected_tail);
  if (created) out.text(msg::created);
  out.text(msg::reboot);
  out.text(msg::dashes);
}

int run(RunState& state, const Settings& settings, Console& out, bool check_only) {
  const std::int64_t clock_now = settings.clock ? settings.clock() : std::time(nullptr);
  // Signed 32-bit seconds, as the times stored in INF.SYS.
  const auto now = static_cast<std::int32_t>(static_cast<std::uint32_t>(clock_now));

  out.text(msg::title);
  if (!ouvre_nomenc(state, out, settings.dir)) return exit_fatal;
  state.list.failing_allocation = settings.failing_allocation;
  start_list(state.list);

  // The one record buffer of the run, for the scan and for the rewrite.
  inf_record buffer{};
  const ScanEnd end = scan(state, out, buffer, now, check_only);
  int status = exit_ok;
  bool created = false;
  if (end.read_failed) {
    out.text(msg::read_error);
    status = exit_failed;
  } else if (check_only) {
    status = end_of_check(out, state.list, end.part_record);
  } else {
    order_list(state.list);
    const bool yes = ask(out, settings.in_fd);
    out.text(msg::line_end);
    if (yes) {
      created = rewrite(state, out, settings.dir, buffer);
      if (!created) status = exit_failed;
    }
  }
  close_input(state);
  summary(out, state.list, created);
  return status;
}

// A run that ends on an error says why on standard error too, for whoever reads only
// that (cron's mail, a redirected output); a terminal that shows both has it already.
void tell_why(const Why& why, const Settings& settings, Console& out) {
  if (why.cause.empty() || platform::same_terminal(settings.out_fd, settings.err_fd)) return;
  out.flush();
  Console err(settings.err_fd, platform::text_form_of(settings.err_fd));
  err.text(platform::diagnostic(msg::program_name, why.file, why.cause));
}

}  // namespace

int korvidan_main(int argc, const char* const* argv, const Settings& settings) {
  const Options options = parse_options(argc, argv);
  if (!options.usage_error.empty()) {
    // Nothing is read or written: what is wrong (one line, whatever the argument holds),
    // then how to write it.
    Console err(settings.err_fd, platform::text_form_of(settings.err_fd));
    err.text(platform::error_line(options.usage_error));
    err.text(msg::usage);
    return exit_usage;
  }
  if (options.help) {
    // Shown as every other text of the run.
    Console out(settings.out_fd, platform::text_form_of(settings.out_fd));
    out.text(msg::usage);
    return exit_ok;
  }
  if (options.version) {
    platform::write_all_ignoring_errors(settings.out_fd, msg::version);
    return exit_ok;
  }

  // The file layer's calls are counted from the run's start.
  platform::reset_calls();
  RunState state;
  const bool live = platform::is_terminal(settings.out_fd);
  Console out(settings.out_fd, platform::text_form(live), live);
  try {
    const int status = run(state, settings, out, options.check);
    if (status == exit_fatal || status == exit_failed) tell_why(state.why, settings, out);
    return status;
  } catch (const OutOfMemory&) {
  } catch (const std::bad_alloc&) {
  }
  // Memory ran out while the list was built: INF.NEW is not open yet, so no file is
  // left behind; the messages written so far stay.
  close_input(state);
  out.flush();
  platform::write_all_ignoring_errors(settings.err_fd, msg::alloc_error);
  return exit_fatal;
}

}  // namespace kv
