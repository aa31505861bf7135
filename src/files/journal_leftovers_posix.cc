/*
 * Lists the other journals in the user's folder for journals as lines for the user. It reopens
 * place's folder through its descriptor and reads the names in it, keeping those that begin with
 * "aliasconv-" and either end in ".journal" or hold ".journal.kept-", and skipping the one place
 * names. It sorts them and tells at most five, then a count of the rest.
 */
#include "files/journal_leftovers_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// Told one a line; beyond that, how many more.
constexpr std::size_t kMostTold = 5;

}  // namespace

std::string LeftoverJournals(const JournalPlace& place) {
  // Opened anew through ".", because closedir closes the descriptor fdopendir was given and
  // place.folder.fd must stay open.
  const int fd = openat(place.folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::string();
  DIR* folder = fdopendir(fd);
  if (folder == nullptr) {
    close(fd);
    return std::string();
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name != place.name && name.starts_with("aliasconv-") &&
        (name.ends_with(".journal") || name.find(".journal.kept-") != std::string_view::npos)) {
      names.emplace_back(name);
    }
  }
  closedir(folder);
  // The same order whatever the folder's.
  std::sort(names.begin(), names.end());
  // place.shown ends in place.name, so cutting it off leaves the folder as the user gave it, slash
  // included, or nothing for a bare name.
  const std::string folderShown = place.shown.substr(0, place.shown.size() - place.name.size());
  std::string told;
  for (std::size_t i = 0; i < names.size() && i < kMostTold; ++i) {
    const std::string shown = folderShown + names[i];
    if (names[i].ends_with(".journal")) {
      told += shown +
              " holds the former content of another file that an interrupted run wrote in place; "
              "the next run that writes that file restores it if the file still holds what "
              "that run left\n";
    } else {
      told += shown + " was kept aside by an earlier run and no run restores it; remove it " +
              "once its content is safe\n";
    }
  }
  if (names.size() > kMostTold) {
    told +=
        std::to_string(names.size() - kMostTold) + " more journals are in " + folderShown + '\n';
  }
  return told;
}
