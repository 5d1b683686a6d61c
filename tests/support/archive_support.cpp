/*
 * Takes a folder's archive by value from a temporary History, and turns a week into a share to
 * fold.
 */
#include "archive_support.h"

#include <utility>

namespace vk::history {

Archive load_archive(const std::string& dir) { return History(dir, false).admitted(); }

void fold_week(Archive& archive, const Logbook& week, std::string source, std::string page) {
  archive.fold(share_of(week.heading, week.reports, std::move(source), std::move(page)));
}

}  // namespace vk::history
