#include "files/journal.h"

#include <charconv>
#include <initializer_list>

#include "files/new_file.h"

namespace {

constexpr std::string_view kMagic = "aliasconv journal 1";
constexpr std::uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;

// One space and a decimal number from the front of text.
bool TakeNumber(std::string_view& text, std::uint64_t& value) {
  if (text.empty() || text.front() != ' ') return false;
  text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

}  // namespace

std::string JournalFileName(std::string_view name) {
  return '.' + std::string(name.substr(0, kMaxNameInTemp)) + ".aliasconv-journal";
}

std::string SharedJournalFileName(std::uint64_t device, std::uint64_t inode) {
  return "aliasconv-" + std::to_string(device) + '-' + std::to_string(inode) + ".journal";
}

std::uint64_t JournalHash(std::string_view bytes) {
  std::uint64_t hash = kFnvOffset;
  for (const char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= kFnvPrime;
  }
  return hash;
}

std::string JournalHeaderLine(const JournalHeader& header) {
  std::string line(kMagic);
  for (const std::uint64_t value :
       {header.device, header.inode, header.mode, header.size, header.hash}) {
    line += ' ' + std::to_string(value);
  }
  return line + '\n';
}

bool ParseJournal(std::string_view journal, JournalHeader& header, std::string_view& former) {
  const std::size_t end = journal.find('\n');
  if (end == std::string_view::npos || !journal.starts_with(kMagic)) return false;
  std::string_view fields = journal.substr(kMagic.size(), end - kMagic.size());
  JournalHeader read;
  for (std::uint64_t* value : {&read.device, &read.inode, &read.mode, &read.size, &read.hash}) {
    if (!TakeNumber(fields, *value)) return false;
  }
  const std::string_view bytes = journal.substr(end + 1);
  if (!fields.empty() || bytes.size() != read.size || JournalHash(bytes) != read.hash) return false;
  header = read;
  former = bytes;
  return true;
}
