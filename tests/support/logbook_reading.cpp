/*
 * Parses a local copy of the document, because read_in_place takes a string it may change.
 */
#include "logbook_reading.h"

#include <string>

namespace vk {

Logbook read_logbook(LogbookReader& reader, std::string_view document) {
  std::string copy(document);
  return reader.read_in_place(copy);
}

Logbook read_logbook(std::string_view document) {
  LogbookReader reader;
  return read_logbook(reader, document);
}

}  // namespace vk
