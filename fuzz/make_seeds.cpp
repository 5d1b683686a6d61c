// Builds the seed corpora of the fuzz targets from the test fixtures and the example
// BBS directory: make_seeds <corpus dir> <source dir>...
//   varelko_run/  LOGTUK.CNF, byte 0x1E, the log; and each log alone; each also with
//                 line feeds alone as line ends (as saved by Unix tools)
//   log_reader/   every log and configuration, after the filler byte (0: none; 0xDB,
//                 0xF3: the log starts just before 64 KiB, just before 256 KiB), and
//                 each log with line feeds alone (0xA4: after a filler of such lines
//                 that ends just before 64 KiB; 0x85: read a few hundred bytes at a time)
//   korvidan/     every INF.SYS found, and a few user files made here: good, lower-case,
//                 duplicate, malformed, old and future records, a partial last record

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "record.h"

namespace {

bool is_dir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int written = 0;

void seed(const std::string& dir, const std::string& name, const std::string& bytes) {
  ::mkdir(dir.c_str(), 0755);
  fuzz::write_file(dir + "/" + name, bytes);
  ++written;
}

std::string flat(std::string path) {
  for (char& c : path)
    if (c == '/' || c == '@') c = '_';
  return path;
}

std::string without_carriage_returns(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    if (c != '\r') out.push_back(c);
  }
  return out;
}

// One directory: its configuration with each of its logs, then its subdirectories.
void walk(const std::string& dir, const std::string& out) {
  std::string config;
  const bool has_config = fuzz::read_file(dir + "/LOGTUK.CNF", config);
  for (const std::string& name : fuzz::entries(dir)) {
    const std::string path = dir + "/" + name;
    if (is_dir(path)) {
      walk(path, out);
      continue;
    }
    std::string bytes;
    if (!fuzz::read_file(path, bytes)) continue;
    if (name.rfind("TUKLOG.", 0) == 0) {
      if (has_config) seed(out + "/varelko_run", flat(path), config + '\x1e' + bytes);
      seed(out + "/varelko_run", flat(path) + ".alone", bytes);
      seed(out + "/log_reader", flat(path), std::string(1, '\0') + bytes);
      seed(out + "/log_reader", flat(path) + ".far", std::string(1, '\xdb') + bytes);
      seed(out + "/log_reader", flat(path) + ".farther", std::string(1, '\xf3') + bytes);
      const std::string unix_log = without_carriage_returns(bytes);
      if (has_config) {
        seed(out + "/varelko_run", flat(path) + ".unix", without_carriage_returns(config) + '\x1e' + unix_log);
      }
      seed(out + "/log_reader", flat(path) + ".unix", std::string(1, '\0') + unix_log);
      seed(out + "/log_reader", flat(path) + ".unix.far", std::string(1, '\xa4') + unix_log);
      seed(out + "/log_reader", flat(path) + ".unix.short_reads", std::string(1, '\x85') + unix_log);
    } else if (name == "LOGTUK.CNF") {
      seed(out + "/log_reader", flat(path), std::string(1, '\0') + bytes);
    } else if (name == "INF.SYS") {
      seed(out + "/korvidan", flat(path), bytes);
    }
  }
}

constexpr std::int32_t now = 1000000000;  // the clock of the KORVIDAN target

// A record of fill bytes with its call sign and time of last use, at their places in
// KORVIDAN's record.
std::string record(const std::string& call, std::int32_t last_use, unsigned char fill = 'x') {
  std::string r(kv::record_size, static_cast<char>(fill));
  r.replace(0, call.size(), call);
  r[call.size()] = '\0';
  const auto u = static_cast<std::uint32_t>(last_use);
  for (std::size_t i = 0; i < 4; ++i) r[kv::last_use_offset + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  return r;
}

void made_user_files(const std::string& out) {
  const std::string dir = out + "/korvidan";
  seed(dir, "empty", "");
  seed(dir, "one", record("Q1ABC", now - 100, 0));
  seed(dir, "mixed",
       record("Q1B", now - 10) + record("q1ab", now - 20) + record("Q1A", now - 30) + record("Q12A", now) +
           record("q1a", now - 40) + record("Q1AB-2", now) + record("QABCD", now) + record("Q1A2B3", now) +
           record("QA12", now) + record("Q1", now) + record("Q1ABCDE", now) + record("Q3OLD", now - 15552001) +
           record("Q3EDGE", now - 15552000) + record("Q4NEW", now + 86400) + record("Q5ZERO", 0));
  std::string many;
  for (int i = 0; i < 25; ++i) many += record("Q" + std::to_string(i % 10) + std::string(1, static_cast<char>('A' + i)), now);
  seed(dir, "twenty_five", many);
  seed(dir, "partial", record("Q1ABC", now) + record("Q2DEF", now).substr(0, 200));
  seed(dir, "no_zero", std::string(kv::record_size, 'A'));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_seeds <corpus dir> <source dir>...\n");
    return 2;
  }
  const std::string out = argv[1];
  ::mkdir(out.c_str(), 0755);
  for (int i = 2; i < argc; ++i) walk(argv[i], out);
  made_user_files(out);
  std::printf("%d seeds in %s\n", written, out.c_str());
  return 0;
}
