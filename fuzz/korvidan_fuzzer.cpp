// KORVIDAN's scan and rewrite on arbitrary INF.SYS bytes, the operator answering o.
// After the run INF.SYS is unchanged and INF.NEW holds exactly the records a plain
// model keeps: those used within 180 days of the run's clock whose call sign has 3 to
// 6 letters and digits, one or two digits and no digit at its end, the first of each
// call sign (case ignored), in rising call-sign order, each repaired as a record is
// before it is written. nbindic counts them; every other record is counted in rejet.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "callsign.h"
#include "fuzz_support.h"
#include "korvidan.h"

namespace {

constexpr std::size_t size_of_record = 298;
constexpr std::int32_t now = 1000000000;  // 9 September 2001, the run's clock
constexpr std::int32_t age_limit = 15552000;

std::int32_t int32_at(const std::string& r, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(r[at + i])) << (8 * i);
  return static_cast<std::int32_t>(v);
}

// The call sign in upper case; empty when it is not well formed.
std::string valid_call(const std::string& r) {
  const std::size_t zero = r.find('\0');
  const std::string text = r.substr(0, zero);
  std::string up;
  int digits = 0;
  for (const char c : text) {
    const bool digit = c >= '0' && c <= '9';
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!digit && !letter) return {};
    up.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    digits += digit ? 1 : 0;
  }
  if (up.size() < 3 || up.size() > 6 || digits < 1 || digits > 2) return {};
  if (up.back() >= '0' && up.back() <= '9') return {};
  return up;
}

std::string repaired(std::string r) {
  for (const std::size_t at : {14, 22, 30, 38, 46, 54, 62, 70, 89, 102, 163, 194, 207, 220, 232, 245, 260, 276, 289})
    r[at] = '\0';
  const std::int32_t v = int32_at(r, 294);
  if (v < 0 || v > 100000) r.replace(294, 4, std::string(4, '\0'));
  const auto b261 = static_cast<signed char>(r[261]);
  if (b261 < 4 || b261 > 50) r[261] = 25;
  const auto b263 = static_cast<signed char>(r[263]);
  if (b263 < 0 || b263 > 9) r[263] = 1;
  return r;
}

struct Scratch {
  std::string base = fuzz::make_temp_dir("kv-fuzz");
  std::string dir = base + "/bbs";
  int answer = -1, out = -1, err = -1;
  Scratch() {
    if (::mkdir(dir.c_str(), 0755) != 0) fuzz::broken("cannot make the BBS directory");
    fuzz::write_file(base + "/answer", "o\r\n");
    answer = ::open((base + "/answer").c_str(), O_RDONLY);
    out = ::open((base + "/out").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    err = ::open((base + "/err").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (answer < 0 || out < 0 || err < 0) fuzz::broken("cannot open the scratch files");
  }
};

Scratch& scratch() {
  static Scratch* s = [] {
    auto* made = new Scratch;
    std::atexit([] {
      fuzz::remove_dir(scratch().dir);
      fuzz::remove_dir(scratch().base);
    });
    return made;
  }();
  return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Scratch& s = scratch();
  const std::string inf_sys(reinterpret_cast<const char*>(data), size);
  for (const std::string& name : fuzz::entries(s.dir)) ::unlink((s.dir + "/" + name).c_str());
  fuzz::write_file(s.dir + "/INF.SYS", inf_sys);
  if (::lseek(s.answer, 0, SEEK_SET) != 0 || ::ftruncate(s.out, 0) != 0 || ::lseek(s.out, 0, SEEK_SET) != 0 ||
      ::ftruncate(s.err, 0) != 0 || ::lseek(s.err, 0, SEEK_SET) != 0)
    fuzz::broken("cannot reset the scratch files");

  // What the run must keep.
  std::map<std::string, std::size_t> kept;  // call sign -> record number
  const std::size_t records = size / size_of_record;
  for (std::size_t n = 0; n < records; ++n) {
    const std::string r = inf_sys.substr(n * size_of_record, size_of_record);
    const auto age = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(int32_at(r, 222)));
    if (age > age_limit) continue;
    const std::string call = valid_call(r);
    if (!call.empty()) kept.emplace(call, n);  // the first of a call sign stays
  }
  std::string expected;
  for (const auto& [call, n] : kept) expected += repaired(inf_sys.substr(n * size_of_record, size_of_record));

  kv::Settings settings;
  settings.in_fd = s.answer;
  settings.out_fd = s.out;
  settings.err_fd = s.err;
  settings.dir = s.dir;
  settings.clock = [] { return static_cast<std::int64_t>(now); };
  const char* const argv[] = {"KORVIDAN", nullptr};
  const int status = kv::korvidan_main(1, argv, settings);

  std::string output, errors;
  fuzz::read_file(s.base + "/out", output);
  fuzz::read_file(s.base + "/err", errors);
  FUZZ_CHECK(status == kv::exit_ok, output);
  FUZZ_CHECK(errors.empty(), errors);
  FUZZ_CHECK(output.find("Fichier INF.NEW cr\x82\x82") != std::string::npos, output);

  std::string after;
  FUZZ_CHECK(fuzz::read_file(s.dir + "/INF.SYS", after));
  FUZZ_CHECK(after == inf_sys, "INF.SYS changed");
  std::string written;
  FUZZ_CHECK(fuzz::read_file(s.dir + "/INF.NEW", written), output);
  FUZZ_CHECK(written.size() == static_cast<std::size_t>(kv::nbindic) * size_of_record, output);
  FUZZ_CHECK(kv::nbindic == static_cast<std::int16_t>(kept.size()), output);
  FUZZ_CHECK(static_cast<std::size_t>(kv::nbindic) + static_cast<std::size_t>(kv::rejet) == records, output);
  FUZZ_CHECK(written == expected, output);
  // Nothing but the two files: no temporary file left behind.
  FUZZ_CHECK(fuzz::entries(s.dir).size() == 2, output);
  return 0;
}
