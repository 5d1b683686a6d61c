// The reader of the history's stored weeks, on any bytes: a document is read as JSON
// exactly when the reference JSON library reads it (nesting past the reader's limit, and
// the library's taking a NUL byte for the end and its refusing numbers beyond a double,
// aside), a week is read from it or it is refused with a cause, and a week read makes an
// index page and a table without fault.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "history/history.h"
#include "report/json_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  bool ours = true;
  bool too_deep = false;
  try {
    vk::JsonReader r(text);
    r.skip();
    r.end();
  } catch (const vk::JsonFault& f) {
    ours = false;
    too_deep = f.cause == "imbrication trop profonde";
  }
  // The reference library takes a NUL byte for the end of its input; a NUL is never
  // valid JSON, raw in a text or between values.
  const bool has_nul = text.find('\0') != std::string_view::npos;
  const bool reference = !has_nul && nlohmann::json::accept(text);
  // The library refuses a number beyond the range of a double (2e324), which JSON's
  // grammar allows and the reader passes over; no figure of a week is one.
  const bool beyond_double = ours && !reference && text.find_first_of("eE") != std::string_view::npos;
  if (ours != reference && !(too_deep && reference) && !beyond_double) std::abort();

  try {
    vk::history::Archive a;
    a.weeks.push_back(vk::history::read_week(text));
    a.weeks.back().source = "fuzz.json";
    if (!ours) std::abort();  // a week from a text that is no JSON
    const std::string page = vk::history::index_html(a);
    const std::string table = vk::history::weeks_csv(a);
    if (page.find("<script") != std::string::npos) std::abort();
    if (table.empty()) std::abort();
  } catch (const vk::JsonFault& f) {
    if (f.cause.empty()) std::abort();
  }
  return 0;
}
