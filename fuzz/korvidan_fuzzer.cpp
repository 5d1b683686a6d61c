// KORVIDAN's scan and rewrite on arbitrary INF.SYS bytes, the operator answering o.
// After the run INF.SYS is unchanged and INF.NEW holds exactly the records a plain
// model keeps: those used within 180 days of the run's clock whose call sign has 3 to
// 6 letters and digits, one or two digits and no digit at its end, the first of each
// call sign (case ignored), in rising call-sign order, each repaired as a record is
// before it is written. The summary counts them as inserted, every other record as
// rejected.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "korvidan.h"
#include "record_model.h"

namespace {

using kvmodel::record_size;
constexpr std::int32_t now = 1000000000;  // 9 September 2001, the run's clock

struct Scratch {
  std::string base = fuzz::make_temp_dir("kv-fuzz");
  std::string dir = base + "/bbs";
  int answer = -1, out = -1, err = -1;
  Scratch() {
    // The console's text follows the locale: the checks read its code page 437 bytes.
    ::setenv("LANG", "C", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_CTYPE");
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
  const std::map<std::string, kvmodel::KeptRecord> kept = kvmodel::kept_records(inf_sys, now);
  const std::size_t records = size / record_size;
  std::string expected;
  for (const auto& [call, record] : kept) expected += kvmodel::repaired(record.bytes);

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
  FUZZ_CHECK(written == expected, output);
  // The summary counts every record once: kept ones as inserted, the others as rejected
  // (both in the run's signed 16-bit counters).
  const std::string counts = std::to_string(static_cast<std::int16_t>(kept.size())) + " indicatifs ins\x82r\x82s\n" +
                             std::to_string(static_cast<std::int16_t>(records - kept.size())) + " indicatifs rejet\x82s\n";
  FUZZ_CHECK(output.find(counts) != std::string::npos, output);
  // Nothing but the two files: no temporary file left behind.
  FUZZ_CHECK(fuzz::entries(s.dir).size() == 2, output);
  return 0;
}
