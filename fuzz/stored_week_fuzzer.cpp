// The reader of LOG.json, as the history reads its stored weeks, on any bytes: one reader
// for every input (its parser's buffers kept from one to the next). Each input is
// refused with a cause or read into models; models are read only from a text the
// reference JSON library takes too, and a refusal for the text's syntax only for a text
// it refuses (a nesting past the reader's limit and an integer beyond 64 bits aside,
// which JSON's grammar allows); the models read are written again by the writer and
// read back the same, and make a page without fault.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "report/logbook_reader.h"
#include "report/logbook_texts.h"
#include "report/outputs.h"

namespace {

namespace tx = vk::logbook_text;

// The causes the parser gives for the text itself, before any field is looked at.
bool syntax_cause(std::string_view cause) {
  for (std::string_view c : {tx::empty, tx::cut, tx::malformed, tx::after_end, tx::too_deep, tx::bad_utf8,
                             tx::bad_string, tx::control_in_string, tx::bad_number, tx::bad_literal}) {
    if (cause == c) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vk::LogbookReader reader;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The reference library takes a NUL byte for the end of its input; a NUL is never
  // valid JSON, raw in a text or between values.
  const bool has_nul = text.find('\0') != std::string_view::npos;
  const bool reference = !has_nul && nlohmann::json::accept(text);
  try {
    const vk::Logbook book = reader.read(text);
    if (!reference) std::abort();  // models from a text that is no JSON
    const std::string again = vk::logbook_json(book.heading, book.reports);
    const vk::Logbook back = reader.read(again);
    if (!(back.heading == book.heading) || !(back.reports == book.reports)) std::abort();
    if (vk::logbook_html(book.heading, book.reports).empty()) std::abort();
  } catch (const vk::LogbookFault& f) {
    if (f.cause.empty()) std::abort();
    if (reference && syntax_cause(f.cause) && f.cause != tx::too_deep && f.cause != tx::bad_number) std::abort();
  }
  return 0;
}
