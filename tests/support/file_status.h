// Test helpers: what a run of the program left in a folder (its temporary
// files and journals), and a file's inode and mode.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

/// File names, as listed or expected in a folder.
using Names = std::vector<std::string>;

/// The names in folder that hold part, in the order listed; as many as could
/// be listed where the folder cannot be read.
inline Names NamesHolding(const std::filesystem::path& folder, const std::string& part) {
  Names found;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.find(part) != std::string::npos) found.push_back(name);
  }
  return found;
}

/// The program's temporary files and journals in folder.
inline Names Leftovers(const std::filesystem::path& folder) {
  return NamesHolding(folder, ".aliasconv-");
}

/// The program's temporary files alone in folder (.NAME.aliasconv-RANDOM.tmp).
inline Names LeftoverTemps(const std::filesystem::path& folder) {
  Names temps;
  for (const std::string& name : Leftovers(folder)) {
    if (name.front() == '.' && name.ends_with(".tmp")) temps.push_back(name);
  }
  return temps;
}

/// The inode of the file at path; 0 where there is none.
inline ino_t InodeOf(const std::filesystem::path& path) {
  struct stat status {};
  stat(path.c_str(), &status);
  return status.st_ino;
}

/// The permission bits of the file at path, which must exist.
inline mode_t ModeOf(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

/// Every folder from path up to the root may be entered by other users, and
/// path itself executed or entered.
inline bool OthersMayReach(std::filesystem::path path) {
  for (path = std::filesystem::absolute(path);; path = path.parent_path()) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) return false;
    if (path == path.root_path()) return true;
  }
}
