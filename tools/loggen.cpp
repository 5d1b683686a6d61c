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
#include <sys/stat.h>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "record.h"
#include "common/calendar.h"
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
               "log: N lines of a BBS log (CR LF line ends), default 10000 lines, seed 1,\n"
               "     250 user call signs, 7 days from --start (default 1214), 30 forwarding\n"
               "     stations, ports @ABCDEFGH (@ is the SYSOP's console).\n"
               "inf: N records of 298 bytes (default 1000) with valid, distinct call signs\n"
               "     in random order, last used within 170 days before --now (default: the\n"
               "     current time); then --idle records last used 181 to 380 days before,\n"
               "     --malformed records with call signs of refused shapes and --duplicates\n"
               "     records repeating a call sign in lower case, each at a random place.\n"
               "inf-list: one line per record of a user file: call sign, day of last use.\n"
               "weeks: N stored weeks of the history (default 520) in DIR, each a LOG.json of\n"
               "     version 2 named by its first day and a small page beside it, one a week\n"
               "     from --first (default 2017-01-02), --missing of them left out (not the\n"
               "     first nor the last); 250 users, 30 stations, ports @ABCDEFGH.\n",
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

// A stored week is written as VARELKO writes LOG.json: the same library, one space of
// indent per level, the keys in the order given.
using Json = nlohmann::ordered_json;

struct WeekOptions {
  long long weeks = 520;
  std::uint64_t seed = 1;
  long long calls = 250;
  long long stations = 30;
  std::string ports = "@ABCDEFGH";
  long long first = vk::day_number("2017-01-02");
  long long missing = 0;
  std::string dir;
};

// A grid of connections or forwards per day and hour, made up, for a week from first_day.
vk::GridFigures made_grid(Random& rng, long long first_day, bool total, bool forwards) {
  vk::GridFigures g;
  for (int d = 0; d < 7; ++d) {
    const std::string date = vk::date_of_day(first_day + d);
    vk::DayFigures& day = g.days.emplace_back();
    day.label = date.substr(8, 2);
    day.date = date.substr(8, 2) + "-" + date.substr(5, 2);
    day.iso_date = date;
    for (int h = 0; h < 24; ++h) {
      const std::uint64_t most = forwards ? 4 : (h >= 8 && h <= 22 ? 12 : 3);
      const auto cell = static_cast<std::uint16_t>(rng.below(most) * (total ? 6 : 1));
      day.hours[h] = cell;
      day.total = static_cast<std::uint16_t>(day.total + cell);
      g.hours[h] = static_cast<std::uint16_t>(g.hours[h] + cell);
      g.total += cell;
    }
  }
  return g;
}

// The stored weeks, each written as a run writes its LOG.json: through its writer, from
// report models made up.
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
  for (long long w = 0; w < o.weeks; ++w) {
    if (left_out.count(w) != 0) continue;
    const long long first = o.first + 7 * w;
    const std::string first_date = vk::date_of_day(first), last_date = vk::date_of_day(first + 6);
    vk::LogbookHeading heading;
    heading.program = "VARELKO 2.06";
    heading.bbs_call = "Q1BBS";
    heading.log_name = "TUKLOG." + first_date.substr(8, 2);
    heading.lines = 20000 + static_cast<std::int32_t>(rng.below(20000));
    heading.generated = vk::date_of_day(first + 7) + "T06:00:00Z";
    std::vector<vk::ReportModel> reports;
    std::string all_ports = o.ports + "T";
    for (char port : all_ports) {
      const bool total = port == 'T';
      vk::ReportModel& r = reports.emplace_back();
      r.file = std::string("LOG.") + port;
      r.port = port;
      r.all_ports = total;
      if (!total) {
        r.name = std::string("Voie ") + port;
        r.label = "144.650 MH";
      }
      r.bbs_call = heading.bbs_call;
      r.first_day = first_date.substr(8, 2) + "-" + first_date.substr(5, 2);
      r.last_day = last_date.substr(8, 2) + "-" + last_date.substr(5, 2);
      r.first_date = first_date;
      r.last_date = last_date;
      r.connections = made_grid(rng, first, total, false);
      r.minutes = static_cast<std::int32_t>(rng.below(20000));
      r.minutes_per_connection = 1 + static_cast<std::int32_t>(rng.below(30));
      r.minutes_per_user = 1 + static_cast<std::int32_t>(rng.below(90));
      r.messages_killed = static_cast<std::uint16_t>(rng.below(200));
      r.messages_read = static_cast<std::uint16_t>(rng.below(3000));
      r.users = static_cast<std::int32_t>(rng.below(static_cast<std::uint64_t>(o.calls) + 1));
      if (total) r.lines = 30000;
      r.forwards = made_grid(rng, first, total, true);
      r.forwarded = static_cast<std::uint16_t>(rng.below(2000));
      r.fwd_received = static_cast<std::uint16_t>(rng.below(2000));
      r.rev_received = static_cast<std::uint16_t>(rng.below(300));
      r.refused = static_cast<std::uint16_t>(rng.below(100));
      r.station_table = !stations.empty();
      for (const std::string& st : stations) {
        vk::StationFigures& row = r.stations.emplace_back();
        row.call_sign = st;
        row.received_messages = static_cast<std::uint16_t>(rng.below(100));
        row.received_bytes = static_cast<std::int32_t>(rng.below(100000));
        row.sent_messages = static_cast<std::uint16_t>(rng.below(100));
        row.sent_bytes = static_cast<std::int32_t>(rng.below(100000));
      }
      std::vector<std::string> rows(users.begin(), users.end());
      rows.insert(rows.end(), stations.begin(), stations.end());
      for (const std::string& u : rows) {
        // Not every user comes every week, and most come by one or two ports.
        if (rng.chance(total ? 0.3 : 0.8)) continue;
        vk::UserFigures& row = r.user_rows.emplace_back();
        row.call_sign = u;
        row.minutes = static_cast<std::int32_t>(rng.below(600));
        row.counters[vk::nbc] = static_cast<std::uint16_t>(1 + rng.below(40));
        for (int k = vk::first_counter; k <= vk::last_counter; ++k) {
          if (k != vk::nbc) row.counters[k] = static_cast<std::uint16_t>(rng.below(10));
        }
      }
      r.user_row_count = static_cast<std::int32_t>(r.user_rows.size());
    }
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
      o.first = vk::day_number(v);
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
  if (mode != "log" && mode != "inf") usage("the mode is log, inf, inf-list or weeks");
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
