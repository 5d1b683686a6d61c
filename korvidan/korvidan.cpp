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

int fichi = -1;
int ficho = -1;

namespace {

constexpr std::int32_t age_limit = 15552000;  // 180 days of 86400 seconds

// The scan reads INF.SYS a block of whole records at a time, and the rewrite gathers the
// records of INF.NEW into a block before writing them: a few hundred calls for a file of a
// million records, where one a record would cost more than all the rest of the run.
// Outside the heap, so the memory the run takes for its list is all there is of it.
constexpr std::size_t block_records = 880;  // about a quarter megabyte
unsigned char scan_block[block_records * record_size];
unsigned char new_block[block_records * record_size];

// INF.SYS as opened: INF.NEW gets its permission bits, owner and group, and the name
// must still lead to this very file, unchanged, when INF.NEW is written.
struct stat fichi_status {};
std::string fichi_path;

// Why the run ends on an error, for its line on standard error: the file concerned and
// the cause, in French (code page 437). Both are texts of the program or of the file
// layer, which last as long as it. Empty while nothing has failed.
struct Why {
  std::string_view file;
  std::string_view cause;
};
Why why;

void failed(std::string_view file, std::string_view cause) { why = {file, cause}; }
void failed(std::string_view file, int error_number) {
  failed(file, platform::open_read_cause(error_number));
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
    o.usage_error = std::string(msg::diag_start) + platform::misuse_text(a);
  }
  return o;
}

void reset_state() {
  free_list();
  nbindic = 0;
  rejet = 0;
  fichi = -1;
  ficho = -1;
  fichi_status = {};
  why = {};
  fichi_path.clear();
  platform::reset_calls();
  reset_allocations();
}

void close_input() {
  if (fichi >= 0) {
    // INF.SYS was only read: a failed close loses nothing and changes nothing.
    platform::close(fichi);
    fichi = -1;
  }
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
bool scanned_file_unchanged() {
  struct stat now {};
  if (platform::status(fichi_path, now) != 0) {
    failed(msg::sys_name, errno);
    return false;
  }
  const bool same = now.st_dev == fichi_status.st_dev && now.st_ino == fichi_status.st_ino &&
                    now.st_size == fichi_status.st_size && now.st_mtim.tv_sec == fichi_status.st_mtim.tv_sec &&
                    now.st_mtim.tv_nsec == fichi_status.st_mtim.tv_nsec &&
                    now.st_ctim.tv_sec == fichi_status.st_ctim.tv_sec && now.st_ctim.tv_nsec == fichi_status.st_ctim.tv_nsec;
  if (!same) failed(msg::sys_name, msg::cause_changed);
  return same;
}

// Whether a record read back holds the call sign kept for it (the record as read, its
// letters upper-cased as find does).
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

// Writes the kept records in call-sign order, each read again from INF.SYS and
// repaired, into a temporary file that becomes INF.NEW only once all are written, so
// a failure never leaves a short INF.NEW nor spoils the one already there. What goes
// into INF.NEW is what the scan checked: INF.SYS must be the file scanned, unchanged,
// before and after the records are copied, and each record read back must hold the
// call sign kept for it.
bool rewrite(Console& out, const std::string& dir, inf_record& buffer) {
  const std::string final_path = platform::join(dir, "INF.NEW");
  platform::Replacement temporary;
  bool ok = scanned_file_unchanged();
  if (ok) {
    if (const int e = temporary.create(final_path, 0600); e != 0) {
      failed(msg::new_name, e);
      out.text(msg::cannot_create);
      return false;
    }
  }
  ficho = temporary.fd();
  // INF.NEW is never more open than INF.SYS: the temporary file is its owner's alone
  // until it has INF.SYS's owner and group (where the process may give them), then
  // INF.SYS's permission bits, all before a record goes into it.
  if (ok) {
    platform::set_owner(ficho, fichi_status.st_uid, fichi_status.st_gid);
    ok = platform::set_mode(ficho, fichi_status.st_mode) == 0;
    if (!ok) failed(msg::new_name, errno);
  }
  std::int32_t written = 0;
  std::size_t gathered = 0;  // bytes of new_block not yet written
  auto write_gathered = [&] {
    if (const int e = temporary.write(new_block, gathered); e != 0) {
      failed(msg::new_name, e);
      ok = false;
    }
    gathered = 0;
  };
  for (const call_node* node = tete->link; ok && node != nullptr; node = node->link) {
    // The nodes in call-sign order lie anywhere in memory: the next one is fetched while
    // this record is read, rather than waited for after it.
    __builtin_prefetch(node->link);
    // In 64 bits: a 32-bit product would wrap past 2 GB and read another record.
    const off_t offset = static_cast<off_t>(node->record_number) * static_cast<off_t>(record_size);
    const ssize_t got = platform::read_at(fichi, buffer.data(), buffer.size(), offset);
    if (got < 0) {
      failed(msg::sys_name, errno);
      ok = false;
      break;
    }
    if (got != static_cast<ssize_t>(buffer.size()) || !holds_call_sign(buffer, *node)) {
      failed(msg::sys_name, msg::cause_changed);
      ok = false;
      break;
    }
    check(buffer);
    std::memcpy(new_block + gathered, buffer.data(), record_size);
    gathered += record_size;
    if (gathered == sizeof new_block) write_gathered();
    written = plus_one(written);
    if (written % 10 == 0) {
      out.text(msg::carriage_return);
      out.number(written);
      out.text(msg::progress_tail);
      out.show_progress();
    }
  }
  if (ok && gathered != 0) write_gathered();
  if (ok) ok = scanned_file_unchanged();
  // The records reach the disk before the new name points at them.
  if (ok) {
    if (const int e = temporary.commit(); e != 0) {
      failed(msg::new_name, e);
      ok = false;
    }
  }
  ficho = -1;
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

void summary(Console& out, bool created) {
  out.number(nbindic);
  out.text(msg::inserted_tail);
  out.number(rejet);
  out.text(msg::rejected_tail);
  if (created) out.text(msg::created);
  out.text(msg::reboot);
  out.text(msg::dashes);
}

int run(const Settings& settings, Console& out, bool check_only) {
  std::int32_t record_number = 0;
  const std::int64_t clock_now = settings.clock ? settings.clock() : std::time(nullptr);
  // Signed 32-bit seconds, as the times stored in INF.SYS.
  const auto now = static_cast<std::int32_t>(static_cast<std::uint32_t>(clock_now));

  out.text(msg::title);
  if (!ouvre_nomenc(out, settings.dir)) return exit_fatal;

  tete = new_node();

  // The one record buffer of the run, for the scan and for the rewrite.
  inf_record buffer{};
  bool read_failed = false;
  // The bytes of a last partial record, which is no record.
  std::size_t part_record = 0;
  for (;;) {
    const ssize_t got = platform::read_full(fichi, scan_block, sizeof scan_block);
    if (got < 0) {
      failed(msg::sys_name, errno);
      read_failed = true;
      break;
    }
    const auto bytes = static_cast<std::size_t>(got);
    for (std::size_t at = 0; at + record_size <= bytes; at += record_size) {
      std::memcpy(buffer.data(), scan_block + at, record_size);
      // An overflow of the difference wraps, as on the BBS.
      const std::int32_t age = wrapping_difference(now, time_of_last_use(buffer));
      if (age > age_limit) {
        // An old record is rejected before its call sign is looked at: it shows as read.
        out.text(msg::reject_open);
        out.data(call_sign_text(buffer));
        out.text(msg::not_used);
        rejet = plus_one(rejet);
      } else if (find(buffer) == 1) {
        // A check shows only what a cleaning would leave out.
        insere(out, call_sign_text(buffer), record_number, !check_only);
      } else {
        out.text(msg::reject_open);
        out.data(call_sign_text(buffer));
        out.text(msg::incorrect);
        rejet = plus_one(rejet);
      }
      record_number = plus_one(record_number);
    }
    // A block short of full is the end of the file.
    if (bytes < sizeof scan_block) {
      part_record = bytes % record_size;
      break;
    }
  }

  // The kept records in call-sign order, for the rewrite.
  if (!read_failed && !check_only) order_list();

  int status = exit_ok;
  bool created = false;
  if (read_failed) {
    out.text(msg::read_error);
    status = exit_failed;
  } else if (check_only) {
    // Nothing is asked and nothing written: the status tells whether a rewrite would
    // leave records out, a cut record at the end among them.
    if (part_record != 0) {
      out.text(msg::part_record_start);
      out.number(static_cast<long>(part_record));
      out.text(msg::part_record_end);
    }
    if (rejet != 0 || part_record != 0) status = exit_rejections;
  } else {
    const bool yes = ask(out, settings.in_fd);
    out.text(msg::line_end);
    if (yes) {
      created = rewrite(out, settings.dir, buffer);
      if (!created) status = exit_failed;
    }
  }
  close_input();
  summary(out, created);
  return status;
}

}  // namespace

bool ouvre_nomenc(Console& out, const std::string& dir) {
  fichi_path = platform::look_up(dir, "INF.SYS");
  fichi = platform::open_read(fichi_path, &fichi_status);
  if (fichi < 0) {
    failed(msg::sys_name, errno);
    fichi = -1;
    out.text(msg::open_error);
    return false;
  }
  return true;
}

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

  reset_state();
  const bool live = platform::is_terminal(settings.out_fd);
  Console out(settings.out_fd, platform::text_form(live), live);
  try {
    const int status = run(settings, out, options.check);
    // A run that ends on an error says why on standard error too, for whoever reads only
    // that (cron's mail, a redirected output); a terminal that shows both has it already.
    if ((status == exit_fatal || status == exit_failed) && !why.cause.empty() &&
        !platform::same_terminal(settings.out_fd, settings.err_fd)) {
      out.flush();
      std::string line(msg::diag_start);
      line += why.file;
      line += msg::diag_colon;
      line += why.cause;
      Console err(settings.err_fd, platform::text_form_of(settings.err_fd));
      err.text(platform::error_line(line));
    }
    return status;
  } catch (const OutOfMemory&) {
  } catch (const std::bad_alloc&) {
  }
  // Memory ran out while the list was built: INF.NEW is not open yet, so no file is
  // left behind; the messages written so far stay.
  close_input();
  out.flush();
  platform::write_all_ignoring_errors(settings.err_fd, msg::alloc_error);
  return exit_fatal;
}

}  // namespace kv
