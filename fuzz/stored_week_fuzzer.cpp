// A stored week of the history, on any bytes: LOG.json's reader gives the week's models or
// refuses the document with a cause, and a week read, folded into an archive, makes an
// index page and a table without fault.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "history/history.h"
#include "report/logbook_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const vk::Logbook book = vk::read_logbook(text);
    vk::history::Archive a;
    a.fold(book, "fuzz.json", "");
    const std::string page = vk::history::index_html(a);
    const std::string table = vk::history::weeks_csv(a);
    if (page.find("<script") != std::string::npos) std::abort();
    if (table.empty()) std::abort();
  } catch (const vk::LogbookFault& f) {
    if (f.cause.empty()) std::abort();
  }
  return 0;
}
