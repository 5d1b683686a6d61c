#pragma once
// The history's archive as the tests make it: from a folder left as it is, or week by week
// from models read back.

#include <string>

#include "history/history.h"
#include "report/logbook_reader.h"

namespace vk::history {

// The weeks of dir admitted, as a rebuild would fold them, the folder left as it is.
Archive load_archive(const std::string& dir);

// A week's models folded in, as stored under source with its page (empty when none).
void fold_week(Archive& archive, const Logbook& week, std::string source, std::string page);

}  // namespace vk::history
