#pragma once
// Reading what the sync recorder (sync_recorder.cpp, loaded with LD_PRELOAD) noted of a
// program's renames and directory syncs.

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A directory as the recorder names it: its device and inode.
using DirectoryId = std::pair<unsigned long long, unsigned long long>;

inline DirectoryId directory_id(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {0, 0};
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

// Each directory renamed into in the log at path, with whether a real sync of it (the
// system call, made and succeeded) comes after the last rename into it.
inline std::map<DirectoryId, bool> really_synced_after_last_rename(const std::string& path) {
  std::map<DirectoryId, bool> synced;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string what;
    DirectoryId id;
    if (!(fields >> what >> id.first >> id.second)) continue;
    if (what == "rename") {
      synced[id] = false;
    } else if (what == "sync") {
      const auto it = synced.find(id);
      if (it != synced.end()) it->second = true;
    }
  }
  return synced;
}

}  // namespace testing_support
