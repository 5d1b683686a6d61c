#pragma once
// LOG.json read back into the report models it was written from: the inverse of
// logbook_json, beside it. A document may have been put where it is read by anyone, so
// the whole of it is checked before any of it is taken (its syntax, its UTF-8, its
// nesting), then each field against the widths and ranges of the model's field, the
// rows against the tables' sizes and the dates against the calendar. A document over a
// limit, or not ours in this version, is refused whole with its cause: never read in
// part.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "model.h"
#include "outputs.h"

namespace vk {

// One LOG.json: what the run knew beside the figures, and every report.
struct Logbook {
  LogbookHeading heading;
  std::vector<ReportModel> reports;  // in the document's order, LOG.T last
};

// Why a document is refused, in French (code page 437 bytes).
struct LogbookFault {
  std::string cause;
};

// The largest document read; a week of ours is well under a megabyte.
inline constexpr std::size_t max_logbook_bytes = 8u << 20;

// Reads document after document with one parser, whose buffers are kept from one to the
// next: the history reads hundreds of weeks at a time.
class LogbookReader {
 public:
  LogbookReader();
  ~LogbookReader();
  LogbookReader(const LogbookReader&) = delete;
  LogbookReader& operator=(const LogbookReader&) = delete;

  // Throws LogbookFault. The bytes are parsed where they are: document gains spare room
  // after its bytes (reserved once when one string is reused for every document), which
  // the parser reads past the end. Its contents are unchanged.
  Logbook read_in_place(std::string& document);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vk
