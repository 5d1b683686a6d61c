#pragma once
// LOG.json read back as the tests read it: from any bytes, which are first copied where
// the reader of the history parses them in place.

#include <string_view>

#include "report/logbook_reader.h"

namespace vk {

// One document, with the reader given (its buffers kept from one document to the next).
// Throws LogbookFault.
Logbook read_logbook(LogbookReader& reader, std::string_view document);

// One document, with a reader of its own.
Logbook read_logbook(std::string_view document);

}  // namespace vk
