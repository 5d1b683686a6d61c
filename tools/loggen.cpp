// loggen: writes realistic BBS activity logs (TUKLOG.nn) and user files (INF.SYS) of any
// size, for the benchmark and for tests that need large inputs. The output depends only
// on the options (and, for a user file, on --now): the same seed gives the same bytes on
// every machine, since the generator uses its own random numbers and no library
// distribution.
//
//   loggen log [--lines N] [--seed S] [--calls N] [--days N] [--stations N]
//              [--ports LETTERS] [--start MMDD] [-o FILE]
//   loggen inf [--records N] [--idle N] [--malformed N] [--duplicates N]
//              [--seed S] [--now SECONDS] [-o FILE]
//   loggen inf-list FILE
//   loggen weeks [--weeks N] [--seed S] [--calls N] [--stations N] [--ports LETTERS]
//                [--first YYYY-MM-DD] [--missing N] -o DIR

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <sys/stat.h>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/calendar.h"
#include "record.h"
#include "report/outputs.h"

namespace {

// splitmix64: small, fast, and the same sequence everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1 (n > 0).
  std::uint64_t below(std::uint64_t n) { return next() % n; }
  int range(int lo, int hi) { return lo + static_cast<int>(below(static_cast<std::uint64_t>(hi - lo + 1))); }
  bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }
  // Skewed towards the first indices: a few users call often, most rarely.
  std::size_t skewed(std::size_t n) {
    double u = static_cast<double>(next() >> 11) * 0x1.0p-53;
    std::size_t i = static_cast<std::size_t>(static_cast<double>(n) * u * u);
    return i < n ? i : n - 1;
  }

 private:
  std::uint64_t state_;
};

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr,
               "loggen: %s\n"
               "usage: loggen log [--lines N] [--seed S] [--calls N] [--days N] [--stations N]\n"
               "                  [--ports LETTERS] [--start MMDD] [-o FILE]\n"
               "       loggen inf [--records N] [--idle N] [--malformed N] [--duplicates N]\n"
               "                  [--seed S] [--now SECONDS] [-o FILE]\n"
               "       loggen inf-list FILE\n"
               "       loggen weeks [--weeks N] [--seed S] [--calls N] [--stations N]\n"
               "                    [--ports LETTERS] [--first YYYY-MM-DD] [--missing N] -o DIR\n"
               "       loggen passes [--count N] [--seed S] -o DIR\n"
               "log: N lines of a BBS log (CR LF line ends), default 10000 lines, seed 1,\n"
               "     250 user call signs, 7 days from --start (default 1214), 30 forwarding\n"
               "     stations, ports @ABCDEFGH (@ is the SYSOP's console).\n"
               "inf: N records of 298 bytes (default 1000) with valid, distinct call signs\n"
               "     in random order, last used within 170 days before --now (default: the\n"
               "     current time); then --idle records last used 181 to 380 days before,\n"
               "     --malformed records with call signs of refused shapes and --duplicates\n"
               "     records repeating a call sign in lower case, each at a random place.\n"
               "inf-list: one line per record of a user file: call sign, day of last use.\n"
               "weeks: N stored weeks of the history (default 520) in DIR, each a LOG.json as\n"
               "     VARELKO writes it, named by its first day, and a small page beside it; one\n"
               "     a week from --first (default 2017-01-02), --missing of them left out (not the\n"
               "     first nor the last); 250 users, 30 stations, ports @ABCDEFGH.\n"
               "passes: N small logs (default 100) in DIR, named 00000.LOG, 00001.LOG, ..., each\n"
               "     drawn from the seed and its number to meet what one port's figures take\n"
               "     from the ports before it: stations forwarding on several ports, 39 stations\n"
               "     or more, sessions of two ports on one channel, 299 users or more, 36 days or\n"
               "     more, a blank head line, ports left out between those used.\n",
               why);
  std::exit(2);
}

long long number_arg(const char* option, const char* value, long long lo, long long hi) {
  if (value == nullptr) usage("missing value");
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(value, &end, 10);
  if (errno != 0 || end == value || *end != '\0' || v < lo || v > hi) {
    std::string why = std::string("bad value for ") + option + ": " + value;
    usage(why.c_str());
  }
  return v;
}

// Output through one large buffer.
class Output {
 public:
  explicit Output(const std::string& path) {
    file_ = path.empty() ? stdout : std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
      std::fprintf(stderr, "loggen: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
      std::exit(1);
    }
    buf_.reserve(1 << 20);
  }
  void put(std::string_view s) {
    buf_.append(s);
    if (buf_.size() >= (1 << 20)) flush();
  }
  void put(const unsigned char* p, std::size_t n) { put(std::string_view(reinterpret_cast<const char*>(p), n)); }
  void finish() {
    flush();
    if (std::fflush(file_) != 0 || (file_ != stdout && std::fclose(file_) != 0)) {
      std::fprintf(stderr, "loggen: write failed: %s\n", std::strerror(errno));
      std::exit(1);
    }
  }

 private:
  void flush() {
    if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), file_) != buf_.size()) {
      std::fprintf(stderr, "loggen: write failed: %s\n", std::strerror(errno));
      std::exit(1);
    }
    buf_.clear();
  }
  std::FILE* file_;
  std::string buf_;
};

// A call sign of the kind the BBS sees: a one- or two-letter prefix, a digit, and one to
// three letters (rarely a second digit inside the prefix), at most six characters.
std::string make_call(Random& rng) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string c;
  c += letters[rng.below(26)];
  int shape = rng.range(0, 9);
  if (shape < 4) c += letters[rng.below(26)];
  else if (shape == 4) c += static_cast<char>('0' + rng.below(10));
  c += static_cast<char>('0' + rng.below(10));
  int suffix = rng.range(1, 3);
  if (c.size() + static_cast<std::size_t>(suffix) > 6) suffix = static_cast<int>(6 - c.size());
  for (int i = 0; i < suffix; ++i) c += letters[rng.below(26)];
  return c;
}

std::vector<std::string> distinct_calls(Random& rng, std::size_t n, std::unordered_set<std::string>& seen) {
  std::vector<std::string> calls;
  calls.reserve(n);
  while (calls.size() < n) {
    std::string c = make_call(rng);
    if (seen.insert(c).second) calls.push_back(c);
  }
  return calls;
}

void two_digits(std::string& out, int v) {
  out += static_cast<char>('0' + v / 10 % 10);
  out += static_cast<char>('0' + v % 10);
}

// ---------------------------------------------------------------- the log

struct LogOptions {
  long long lines = 10000;
  std::uint64_t seed = 1;
  long long calls = 250;
  long long days = 7;
  long long stations = 30;
  std::string ports = "@ABCDEFGH";
  int start_month = 12;
  int start_day = 14;
  std::string out;
};

struct Person {
  std::string call;
  char port;       // the port it usually comes in on
  bool station;    // a neighbouring BBS that forwards
};

struct Session {
  int channel;
  std::size_t person;
  int events_left;
};

class LogWriter {
 public:
  LogWriter(const LogOptions& o, Output& out) : o_(o), out_(out), rng_(o.seed) {
    std::unordered_set<std::string> seen;
    std::vector<std::string> users = distinct_calls(rng_, static_cast<std::size_t>(o.calls), seen);
    std::vector<std::string> bbs = distinct_calls(rng_, static_cast<std::size_t>(o.stations), seen);
    std::string radio;
    for (char p : o.ports) {
      if (p != '@') radio += p;
    }
    if (radio.empty()) radio = o.ports;
    for (const std::string& c : users) people_.push_back({c, radio[rng_.below(radio.size())], false});
    for (const std::string& c : bbs) people_.push_back({c, radio[rng_.below(radio.size())], true});
    has_console_ = o.ports.find('@') != std::string::npos;
    month_ = o.start_month;
    day_ = o.start_day;
  }

  void run() {
    const long long span = o_.days * 86400;
    const long long restart_at = o_.lines * 2 / 3;
    // Every port letter gets a session first, so that every port of the list is in use
    // even in a small log.
    std::size_t port_seed = 0;
    for (long long i = 0; i < o_.lines; ++i) {
      set_clock(i * span / o_.lines);
      if (i == restart_at || (i > 0 && rng_.chance(0.00002))) {
        line(0, "SQ", "Arret du serveur");
        if (++i >= o_.lines) break;
        set_clock(i * span / o_.lines);
        line(0, "SL", "Lancement du serveur");
        active_.clear();  // the restart loses every session without a disconnection
        continue;
      }
      bool open_new = active_.empty() || (active_.size() < 8 && rng_.chance(0.09));
      if (port_seed < o_.ports.size() && free_channel() >= 0) open_new = true;
      if (open_new && free_channel() >= 0) {
        char port = 0;
        if (port_seed < o_.ports.size()) port = o_.ports[port_seed++];
        connect(port);
      } else {
        std::size_t k = rng_.below(active_.size());
        event(k);
      }
    }
  }

 private:
  void set_clock(long long t) {
    long long d = t / 86400;
    while (day_number_ < d) {
      ++day_number_;
      static const int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      if (++day_ > month_days[month_ - 1]) {
        day_ = 1;
        month_ = month_ % 12 + 1;
      }
    }
    int s = static_cast<int>(t % 86400);
    stamp_.clear();
    two_digits(stamp_, month_);
    two_digits(stamp_, day_);
    two_digits(stamp_, s / 3600);
    two_digits(stamp_, s / 60 % 60);
    two_digits(stamp_, s % 60);
  }

  void line(int channel, std::string_view code, std::string_view text) {
    buf_ = stamp_;
    two_digits(buf_, channel);
    buf_ += code;
    buf_ += ' ';
    buf_ += text;
    buf_ += "\r\n";
    out_.put(buf_);
  }

  int free_channel() {
    for (int tries = 0; tries < 40; ++tries) {
      int c = rng_.range(1, 24);
      bool used = false;
      for (const Session& s : active_) used = used || s.channel == c;
      if (!used) return c;
    }
    return -1;
  }

  void connect(char port) {
    Session s;
    s.channel = free_channel();
    bool console = has_console_ && (port == '@' || (port == 0 && rng_.chance(0.04)));
    if (console) {
      // The SYSOP at the console: the BBS counts it as SYSOP whatever the text says.
      s.person = rng_.below(people_.size());
      port = '@';
    } else {
      bool station = o_.stations > 0 && rng_.chance(0.25);
      std::size_t first = station ? static_cast<std::size_t>(o_.calls) : 0;
      std::size_t count = station ? static_cast<std::size_t>(o_.stations) : static_cast<std::size_t>(o_.calls);
      if (count == 0) {
        first = 0;
        count = people_.size();
      }
      s.person = first + rng_.skewed(count);
      if (port == 0) port = people_[s.person].port;
    }
    const Person& p = people_[s.person];
    s.events_left = p.station ? rng_.range(1, 24) : rng_.range(0, 9);
    char code[3] = {'C', port, 0};
    std::string text = p.call + "-" + std::to_string(rng_.below(16));
    line(s.channel, code, text);
    active_.push_back(s);
  }

  std::string number() { return std::to_string(rng_.range(10000, 19999)); }

  void event(std::size_t k) {
    Session& s = active_[k];
    const Person& p = people_[s.person];
    if (s.events_left <= 0) {
      static const char* const reasons[] = {"XB", "XB", "XB", "XB", "XD", "XD", "XT", "XT", "XE", "XI", "XF"};
      line(s.channel, reasons[rng_.below(sizeof reasons / sizeof reasons[0])], p.call);
      active_[k] = active_.back();
      active_.pop_back();
      return;
    }
    --s.events_left;
    if (p.station && rng_.chance(0.9)) {
      static const char* const kinds[] = {"MW", "MW", "MW", "M<", "M<", "M>", "M>", "M>", "MF", "MN"};
      static const char* const subjects[] = {"Bulletin", "ARL", "Info", "DX", "Meteo", "WP Update",
                                             "Re: reunion du club"};
      std::string text = number() + " [" + std::to_string(rng_.range(80, 9999)) + "] " +
                         subjects[rng_.below(sizeof subjects / sizeof subjects[0])];
      line(s.channel, kinds[rng_.below(sizeof kinds / sizeof kinds[0])], text);
      return;
    }
    static const char* const codes[] = {"MS", "MS", "MR", "MR", "MR", "ML", "ML", "MK",
                                        "DDIR", "DDIR", "DGET", "DPUT", "DYPU", "DEDI", "DTYP", "DTYP", "DYGE",
                                        "YU", "YD", "YD", "YW", "YI", "YYU", "YYD", "YYW", "YYI"};
    const char* code = codes[rng_.below(sizeof codes / sizeof codes[0])];
    std::string text = number();
    if (code[0] == 'M' && (code[1] == 'S' || code[1] == 'R') && rng_.chance(0.5)) {
      // A message to a user, or one read from a user, names the other call sign.
      text += " ";
      text += people_[rng_.skewed(static_cast<std::size_t>(o_.calls > 0 ? o_.calls : 1))].call;
    }
    line(s.channel, code, text);
  }

  const LogOptions& o_;
  Output& out_;
  Random rng_;
  std::vector<Person> people_;
  std::vector<Session> active_;
  bool has_console_ = false;
  int month_;
  int day_;
  long long day_number_ = 0;
  std::string stamp_;
  std::string buf_;
};

// ---------------------------------------------------------------- the user file

// The user's name, in the text field that starts after the terminator at 70 (KORVIDAN
// passes it through).
constexpr std::size_t name_offset = 71;

struct InfOptions {
  long long records = 1000;  // in use, valid, distinct: kept by KORVIDAN
  long long idle = 0;        // valid, distinct, last used more than 180 days ago
  long long malformed = 0;   // call signs KORVIDAN refuses
  long long duplicates = 0;  // call signs of records in use, in another case
};

// last_use < 0: a recent day drawn after the name, as the records in use always were.
void fill_record(kv::inf_record& r, const std::string& call, long long last_use, long long now, Random& rng) {
  static const char* const names[] = {"Jean", "Marie", "Pierre", "Anne", "Luc", "Claire", "Paul", "Sophie"};
  r.fill(0);
  std::memcpy(r.data(), call.data(), call.size());
  const char* name = names[rng.below(sizeof names / sizeof names[0])];
  std::memcpy(r.data() + name_offset, name, std::strlen(name));
  if (last_use < 0) last_use = now - static_cast<long long>(rng.below(170 * 86400));
  kv::put_int32(r, kv::last_use_offset, static_cast<std::int32_t>(last_use));
  // The bounded values inside their ranges, so that KORVIDAN's repair leaves them.
  r[kv::bounded_byte_a.offset] = static_cast<unsigned char>(rng.range(kv::bounded_byte_a.low, kv::bounded_byte_a.high));
  r[kv::bounded_byte_b.offset] = static_cast<unsigned char>(rng.range(kv::bounded_byte_b.low, kv::bounded_byte_b.high));
  kv::put_int32(r, kv::bounded_long.offset, rng.range(kv::bounded_long.low, kv::bounded_long.high));
}

// A call sign of one of the shapes that the validation refuses, taken in turn.
std::string malformed_call(Random& rng, long long k) {
  std::string c = make_call(rng);
  switch (k % 6) {
    case 0: return c.substr(0, 1) + "1";                   // shorter than 3
    case 1: return "QABC" + c.substr(0, 1);                 // no digit
    case 2: return c.substr(0, 3) + "12";                   // ends in a digit
    case 3: return "Q1A2B3";                                // three digits
    case 4: return c.substr(0, 3) + "-" + c.substr(0, 1);   // a character outside A-Z, 0-9
    default: return c + "XYZABC";                           // longer than 6
  }
}

std::string lower_case(std::string c) {
  for (char& ch : c) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return c;
}

void write_inf(const InfOptions& o, std::uint64_t seed, long long now, Output& out) {
  Random rng(seed);
  std::unordered_set<std::string> seen;
  std::vector<std::string> calls = distinct_calls(rng, static_cast<std::size_t>(o.records), seen);
  // distinct_calls gives them in drawing order, which is already random; shuffle anyway
  // so that the order does not follow the drawing of the shapes.
  for (std::size_t i = calls.size(); i > 1; --i) std::swap(calls[i - 1], calls[rng.below(i)]);
  struct Entry {
    std::string call;
    long long last_use;
  };
  std::vector<Entry> entries;
  for (const std::string& c : calls) entries.push_back({c, -1});

  // The records to be refused draw from a stream of their own, so that the records in
  // use are the same whatever number of refused records is asked for.
  Random extra(seed ^ 0x5EEDF00DCAFEull);
  std::vector<Entry> refused;
  for (const std::string& c : distinct_calls(extra, static_cast<std::size_t>(o.idle), seen)) {
    refused.push_back({c, now - 181 * 86400 - static_cast<long long>(extra.below(200 * 86400))});
  }
  for (long long k = 0; k < o.malformed; ++k) {
    refused.push_back({malformed_call(extra, k), now - static_cast<long long>(extra.below(170 * 86400))});
  }
  for (long long k = 0; k < o.duplicates && !calls.empty(); ++k) {
    refused.push_back({lower_case(calls[extra.below(calls.size())]), now - static_cast<long long>(extra.below(170 * 86400))});
  }
  // Each refused record goes after a random place; a duplicate may come before the
  // record it repeats, in which case that one is refused in its place: KORVIDAN keeps
  // the first in file order.
  for (Entry& e : refused) {
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(extra.below(entries.size() + 1)), e);
  }

  kv::inf_record r;
  for (const Entry& e : entries) {
    fill_record(r, e.call, e.last_use, now, rng);
    out.put(r.data(), r.size());
  }
}

// One line per record of a user file: its number, call sign and the day it was last used.
int list_inf(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    std::fprintf(stderr, "loggen: %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  kv::inf_record r;
  long long n = 0;
  while (std::fread(r.data(), 1, r.size(), f) == r.size()) {
    std::string call;
    for (const char c : kv::call_sign_text(r)) call += (c >= 32 && c < 127) ? c : '?';
    std::time_t t = kv::time_of_last_use(r);
    char day[32] = "?";
    if (const std::tm* tm = std::gmtime(&t)) std::strftime(day, sizeof day, "%Y-%m-%d", tm);
    std::printf("%4lld  %-8s last used %s\n", n++, call.c_str(), day);
  }
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  return failed ? 1 : 0;
}


// ---- Stored weeks of the history ---------------------------------------------------

// A stored week is the LOG.json of a run: report models filled with made-up figures and
// written by VARELKO's own writer, so the format's name, version and layout are its.
struct WeekOptions {
  long long weeks = 520;
  std::uint64_t seed = 1;
  long long calls = 250;
  long long stations = 30;
  std::string ports = "@ABCDEFGH";
  long long first = vk::day_number(vk::CivilDay{2017, 1, 2});
  long long missing = 0;
  std::string dir;
};

std::string day_and_month(const vk::CivilDay& d) {
  char s[16];
  std::snprintf(s, sizeof s, "%02d-%02d", d.day, d.month);
  return s;
}

// Seven days of a grid from the week's first day, each cell drawn by cell(hour).
template <typename Cell>
vk::GridFigures made_grid(long long first_day, Cell cell) {
  vk::GridFigures g;
  for (int d = 0; d < 7; ++d) {
    const vk::CivilDay day = vk::civil_day(first_day + d);
    vk::DayFigures& row = g.days.emplace_back();
    row.date = day_and_month(day);
    row.label = row.date.substr(0, 2);
    row.iso_date = vk::iso_date(day);
    for (int h = 0; h < 24; ++h) {
      row.hours[h] = static_cast<std::uint16_t>(cell(h));
      row.total = static_cast<std::uint16_t>(row.total + row.hours[h]);
      g.hours[h] = static_cast<std::uint16_t>(g.hours[h] + row.hours[h]);
      g.total += row.hours[h];
    }
  }
  return g;
}

std::uint16_t draw16(Random& rng, std::uint64_t n) { return static_cast<std::uint16_t>(rng.below(n)); }
std::int32_t draw32(Random& rng, std::uint64_t n) { return static_cast<std::int32_t>(rng.below(n)); }

vk::ReportModel made_report(Random& rng, char port, const vk::LogbookHeading& heading, long long first,
                            const std::vector<std::string>& users, const std::vector<std::string>& stations) {
  const bool total = port == 'T';
  const std::uint16_t scale = total ? 6 : 1;
  vk::ReportModel m;
  m.file = std::string("LOG.") + port;
  m.port = port;
  m.all_ports = total;
  if (!total) {
    m.name = std::string("Voie ") + port;
    m.label = "144.650 MH";
  }
  m.bbs_call = heading.bbs_call;
  const vk::CivilDay first_day = vk::civil_day(first), last_day = vk::civil_day(first + 6);
  m.first_day = day_and_month(first_day);
  m.last_day = day_and_month(last_day);
  m.first_date = vk::iso_date(first_day);
  m.last_date = vk::iso_date(last_day);
  m.connections = made_grid(first, [&](int h) { return draw16(rng, h >= 8 && h <= 22 ? 12 : 3) * scale; });
  m.forwards = made_grid(first, [&](int) { return draw16(rng, 4) * scale; });
  m.lines = heading.lines;
  m.forwarded = draw16(rng, 2000);
  m.fwd_received = draw16(rng, 2000);
  m.rev_received = draw16(rng, 300);
  m.refused = draw16(rng, 100);
  m.messages_killed = draw16(rng, 200);
  m.messages_read = draw16(rng, 3000);

  m.station_table = !stations.empty();
  for (const std::string& call : stations) {
    vk::StationFigures& s = m.stations.emplace_back();
    s.call_sign = call;
    s.received_messages = draw16(rng, 100);
    s.received_bytes = draw32(rng, 100000);
    s.sent_messages = draw16(rng, 100);
    s.sent_bytes = draw32(rng, 100000);
  }
  std::vector<std::string> rows(users.begin(), users.end());
  rows.insert(rows.end(), stations.begin(), stations.end());
  for (const std::string& call : rows) {
    // Not every user comes every week, and most come by one or two ports.
    if (rng.chance(total ? 0.3 : 0.8)) continue;
    vk::UserFigures& u = m.user_rows.emplace_back();
    u.call_sign = call;
    u.minutes = draw32(rng, 600);
    u.counters[vk::nbc] = static_cast<std::uint16_t>(1 + rng.below(40));
    for (int k = vk::nbc + 1; k <= vk::last_counter; ++k) u.counters[k] = draw16(rng, 10);
    m.user_totals.minutes += u.minutes;
    for (int k = vk::first_counter; k <= vk::last_counter; ++k) {
      m.user_totals.counters[k] = static_cast<std::uint16_t>(m.user_totals.counters[k] + u.counters[k]);
    }
  }
  m.user_row_count = static_cast<std::int32_t>(m.user_rows.size());
  m.users = m.user_row_count;
  m.minutes = m.user_totals.minutes;
  const std::uint16_t connections = m.user_totals.counters[vk::nbc];
  m.minutes_per_connection = connections == 0 ? 0 : m.minutes / connections;
  m.minutes_per_user = m.users == 0 ? 0 : m.minutes / m.users;
  return m;
}

int write_weeks(const WeekOptions& o) {
  if (o.dir.empty()) usage("weeks needs -o DIR");
  if (::mkdir(o.dir.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "loggen: cannot make %s: %s\n", o.dir.c_str(), std::strerror(errno));
    return 1;
  }
  Random rng(o.seed);
  std::unordered_set<std::string> seen;
  const std::vector<std::string> users = distinct_calls(rng, static_cast<std::size_t>(o.calls), seen);
  const std::vector<std::string> stations = distinct_calls(rng, static_cast<std::size_t>(o.stations), seen);
  std::unordered_set<long long> left_out;
  while (static_cast<long long>(left_out.size()) < o.missing && o.weeks > 2) {
    left_out.insert(1 + static_cast<long long>(rng.below(static_cast<std::uint64_t>(o.weeks - 2))));
  }
  std::vector<vk::ReportModel> reports;
  for (long long w = 0; w < o.weeks; ++w) {
    if (left_out.count(w) != 0) continue;
    const long long first = o.first + 7 * w;
    const std::string first_date = vk::iso_date(vk::civil_day(first));
    vk::LogbookHeading heading;
    heading.program = "VARELKO 2.06";
    heading.bbs_call = "Q1BBS";
    heading.log_name = "TUKLOG." + first_date.substr(8, 2);
    heading.lines = 20000 + static_cast<std::int32_t>(rng.below(20000));
    heading.generated = vk::iso_date(vk::civil_day(first + 7)) + "T06:00:00Z";
    reports.clear();
    for (char port : o.ports + "T") reports.push_back(made_report(rng, port, heading, first, users, stations));

    const std::string base = o.dir + "/" + first_date;
    Output json(base + ".json");
    json.put(vk::logbook_json(heading, reports));
    json.finish();
    Output page(base + ".html");
    page.put("<!DOCTYPE html>\n<html lang=\"fr\"><head><meta charset=\"utf-8\"><title>" + first_date +
             "</title></head><body><p>" + first_date + "</p></body></html>\n");
    page.finish();
  }
  return 0;
}

int weeks_mode(int argc, char** argv) {
  WeekOptions o;
  for (int i = 2; i < argc; i += 2) {
    std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--weeks") o.weeks = number_arg("--weeks", v, 1, 100000);
    else if (a == "--seed") o.seed = static_cast<std::uint64_t>(number_arg("--seed", v, 0, INT64_MAX));
    else if (a == "--calls") o.calls = number_arg("--calls", v, 0, 269);
    else if (a == "--stations") o.stations = number_arg("--stations", v, 0, 30);
    else if (a == "--missing") o.missing = number_arg("--missing", v, 0, 100000);
    else if (a == "--ports") {
      if (v == nullptr || *v == '\0') usage("--ports needs letters");
      o.ports = v;
      for (char c : o.ports) {
        if (std::string_view("@ABCDEFGH").find(c) == std::string_view::npos) usage("--ports takes letters of @ABCDEFGH");
      }
    } else if (a == "--first") {
      if (v == nullptr || std::strlen(v) != 10 || v[4] != '-' || v[7] != '-') usage("--first is YYYY-MM-DD");
      const std::optional<vk::CivilDay> day = vk::parse_iso_date(v);
      if (!day) usage("--first is a date YYYY-MM-DD");
      o.first = vk::day_number(*day);
    } else if (a == "-o") {
      if (v == nullptr) usage("missing value");
      o.dir = v;
    } else {
      usage(("unknown option " + a).c_str());
    }
  }
  if (o.missing > 0 && o.missing > o.weeks - 2) usage("--missing leaves the first and last weeks");
  return write_weeks(o);
}

// ---------------------------------------------------------------- logs that cross ports

// A small log of random lines, each drawn without regard to the sessions, so that lines
// of every kind meet every state: a station forwarding on several ports and working as a
// user before and after, a channel holding sessions of two ports at once, the tables
// filled past their rows. Its shape (ports, stations, users, days) is drawn first.
class PassesLog {
 public:
  explicit PassesLog(std::uint64_t seed) : rng_(seed) {}

  std::string make() {
    // Ports: the highest one used, and a random choice below it, so that ports may be
    // left out between those used.
    const int top = rng_.range(0, 8);
    for (int p = 0; p <= top; ++p) {
      if (p == top || rng_.chance(0.5)) ports_ += "@ABCDEFGH"[p];
    }
    static const int station_counts[] = {1, 3, 4, 6, 20, 38, 39, 40, 41, 45, 60};
    const int stations = station_counts[rng_.below(sizeof station_counts / sizeof station_counts[0])];
    const bool many_users = rng_.chance(0.15);
    const int users = many_users ? rng_.range(300, 330) : rng_.range(3, 40);
    std::unordered_set<std::string> seen;
    users_ = distinct_calls(rng_, static_cast<std::size_t>(users), seen);
    stations_ = distinct_calls(rng_, static_cast<std::size_t>(stations), seen);
    // A station that is also an ordinary user's call sign now and then.
    if (rng_.chance(0.3)) stations_[0] = users_[0];
    const bool many_days = rng_.chance(0.15);
    const int days = many_days ? rng_.range(37, 40) : rng_.range(1, 4);
    channels_ = rng_.range(1, 6);
    long long lines = rng_.range(40, 500);
    if (many_users) lines += 2 * users;
    if (many_days && lines < days * 8) lines = days * 8;
    if (stations >= 38) lines += 8 * stations;
    unix_ = rng_.chance(0.1);
    std::string out;
    if (rng_.chance(0.25)) out += rng_.chance(0.5) ? "\r\n" : "   \r\n";
    int month = 1 + static_cast<int>(rng_.below(12));
    int day = 1;
    std::size_t next_user = 0;
    for (long long i = 0; i < lines; ++i) {
      const long long d = i * days / lines;
      const int m = (month - 1 + static_cast<int>((day + d - 1) / 28)) % 12 + 1;
      const int dd = static_cast<int>((day + d - 1) % 28) + 1;
      stamp_.clear();
      two_digits(stamp_, m);
      two_digits(stamp_, dd);
      const int seconds = static_cast<int>(rng_.below(86400));
      // Now and then an hour past 23, which counts in no grid cell.
      two_digits(stamp_, rng_.chance(0.01) ? 24 + static_cast<int>(rng_.below(76)) : seconds / 3600);
      two_digits(stamp_, seconds / 60 % 60);
      two_digits(stamp_, seconds % 60);
      // The users connect in turn first when there are more than the table holds.
      if (many_users && next_user < users_.size()) {
        connection(out, users_[next_user++]);
        continue;
      }
      const std::uint64_t kind = rng_.below(100);
      if (kind < 22) {
        connection(out, rng_.chance(0.4) ? stations_[rng_.skewed(stations_.size())] : users_[rng_.skewed(users_.size())]);
      } else if (kind < 24) {
        static const char* const systems[] = {"SQ", "SQ", "SL", "SX"};
        line(out, 0, systems[rng_.below(4)], "Serveur");
      } else if (kind < 60) {
        forward(out);
      } else {
        static const char* const codes[] = {"ML", "MS", "MR", "MK", "MZ", "DDIR", "DPUT", "DYPU", "DEDI", "DGET",
                                            "DTYP", "DYGE", "DXXX", "YU", "YD", "YW", "YI", "YYU", "YZ", "XB",
                                            "XD", "XT", "XE", "XI", "XF", "XZ", "XB", "XD", "ZZ"};
        line(out, channel(), codes[rng_.below(sizeof codes / sizeof codes[0])], std::to_string(rng_.below(99999)));
      }
    }
    return out;
  }

 private:
  int channel() { return static_cast<int>(rng_.below(static_cast<std::uint64_t>(channels_))); }

  void line(std::string& out, int channel, std::string_view code, std::string_view text) {
    out += stamp_;
    two_digits(out, channel);
    out += code;
    out += ' ';
    out += text;
    out += unix_ ? "\n" : "\r\n";
  }

  void connection(std::string& out, const std::string& call) {
    char letter = ports_[rng_.below(ports_.size())];
    // Now and then a letter past the table's ports, or none at all.
    if (rng_.chance(0.02)) letter = rng_.chance(0.5) ? 'K' : 'a';
    std::string code = "C";
    if (!(letter == '@' && rng_.chance(0.1))) code += letter;
    // A text without "-" gives an empty call sign.
    const std::string text = rng_.chance(0.03) ? call : call + "-" + std::to_string(rng_.below(16));
    line(out, channel(), code, text);
  }

  void forward(std::string& out) {
    static const char* const kinds[] = {"MW", "MW", "M<", "M>", "MF", "MN"};
    std::string text = std::to_string(rng_.below(99999));
    switch (rng_.below(8)) {
      case 0: text += " sans taille"; break;
      case 1: text += " [ 77 ]"; break;
      case 2: text += " ]3[ "; break;
      default: text += " [" + std::to_string(rng_.range(1, 99999)) + "] Bulletin"; break;
    }
    line(out, channel(), kinds[rng_.below(sizeof kinds / sizeof kinds[0])], text);
  }

  Random rng_;
  std::string ports_;
  std::vector<std::string> users_;
  std::vector<std::string> stations_;
  int channels_ = 1;
  bool unix_ = false;
  std::string stamp_;
};

int passes_mode(int argc, char** argv) {
  long long count = 100;
  std::uint64_t seed = 1;
  std::string dir;
  for (int i = 2; i < argc; i += 2) {
    std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--count") count = number_arg("--count", v, 1, 99999);
    else if (a == "--seed") seed = static_cast<std::uint64_t>(number_arg("--seed", v, 0, INT64_MAX));
    else if (a == "-o") {
      if (v == nullptr) usage("missing value");
      dir = v;
    } else {
      usage(("unknown option " + a).c_str());
    }
  }
  if (dir.empty()) usage("passes needs -o DIR");
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "loggen: cannot make %s: %s\n", dir.c_str(), std::strerror(errno));
    return 1;
  }
  for (long long k = 0; k < count; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "/%05lld.LOG", k);
    Output out(dir + name);
    out.put(PassesLog(seed * 1000003u + static_cast<std::uint64_t>(k)).make());
    out.finish();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) usage("no mode given");
  std::string mode = argv[1];
  if (mode == "-h" || mode == "--help") usage("help");
  if (mode == "inf-list") {
    if (argc != 3) usage("inf-list takes one file");
    return list_inf(argv[2]);
  }
  if (mode == "weeks") return weeks_mode(argc, argv);
  if (mode == "passes") return passes_mode(argc, argv);
  if (mode != "log" && mode != "inf") usage("the mode is log, inf, inf-list, weeks or passes");
  LogOptions o;
  InfOptions inf;
  long long now = static_cast<long long>(std::time(nullptr));
  // Every option takes one value.
  for (int i = 2; i < argc; i += 2) {
    std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--lines") o.lines = number_arg("--lines", v, 1, 1000000000);
    else if (a == "--seed") o.seed = static_cast<std::uint64_t>(number_arg("--seed", v, 0, INT64_MAX));
    else if (a == "--calls") o.calls = number_arg("--calls", v, 0, 100000);
    else if (a == "--days") o.days = number_arg("--days", v, 1, 3650);
    else if (a == "--stations") o.stations = number_arg("--stations", v, 0, 10000);
    else if (a == "--records") inf.records = number_arg("--records", v, 0, 4000000);
    else if (a == "--idle") inf.idle = number_arg("--idle", v, 0, 4000000);
    else if (a == "--malformed") inf.malformed = number_arg("--malformed", v, 0, 4000000);
    else if (a == "--duplicates") inf.duplicates = number_arg("--duplicates", v, 0, 4000000);
    else if (a == "--now") now = number_arg("--now", v, 400 * 86400, INT32_MAX);
    else if (a == "-o") {
      if (v == nullptr) usage("missing value");
      o.out = v;
    } else if (a == "--ports") {
      if (v == nullptr || *v == '\0') usage("--ports needs letters");
      o.ports = v;
      for (char c : o.ports) {
        if (std::string_view("@ABCDEFGHIJKLMNOPQRSTUVWXYZ").find(c) == std::string_view::npos) {
          usage("--ports takes letters of @ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        }
      }
    } else if (a == "--start") {
      long long mmdd = number_arg("--start", v, 101, 1231);
      o.start_month = static_cast<int>(mmdd / 100);
      o.start_day = static_cast<int>(mmdd % 100);
      if (o.start_month < 1 || o.start_month > 12 || o.start_day < 1 || o.start_day > 28) {
        usage("--start is MMDD with a day from 01 to 28");
      }
    } else {
      usage(("unknown option " + a).c_str());
    }
  }
  if (o.calls + o.stations == 0) usage("--calls and --stations cannot both be 0");
  Output out(o.out);
  if (mode == "log") {
    LogWriter writer(o, out);
    writer.run();
  } else {
    write_inf(inf, o.seed, now, out);
  }
  out.finish();
  return 0;
}
