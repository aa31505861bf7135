#include "files/journal.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>

#include "files/new_file.h"

namespace {

constexpr std::string_view kMagic = "aliasconv journal 2";
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;
constexpr std::string_view kNameBytes =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::uint64_t kSetIdBits = 06000;

// One space and a decimal number from the front of text.
bool TakeNumber(std::string_view& text, std::uint64_t& value) {
  if (text.empty() || text.front() != ' ') return false;
  text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

// How many bytes a and b have in common from position from on.
std::size_t CommonRun(std::string_view a, std::string_view b, std::size_t from) {
  std::size_t at = from;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return at;
}

}  // namespace

std::string JournalFileName(std::string_view name) {
  return '.' + std::string(name.substr(0, kMaxNameInTemp)) + ".aliasconv-journal";
}

std::string SharedJournalFileName(std::uint64_t device, std::uint64_t inode) {
  return "aliasconv-" + std::to_string(device) + '-' + std::to_string(inode) + ".journal";
}

std::string KeptJournalName(std::string_view name, std::string_view random) {
  std::string kept = std::string(name) + ".kept-";
  for (const char byte : random) {
    kept += kNameBytes[static_cast<unsigned char>(byte) % kNameBytes.size()];
  }
  return kept;
}

std::uint64_t JournalHash(std::string_view bytes, std::uint64_t start) {
  std::uint64_t hash = start;
  for (const char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= kFnvPrime;
  }
  return hash;
}

std::string JournalHeaderLine(const JournalHeader& header) {
  std::string line(kMagic);
  for (const std::uint64_t value :
       {header.device, header.inode, header.mode, header.fileSystem, header.formerSize,
        header.formerHash, header.newSize, header.newHash}) {
    line += ' ' + std::to_string(value);
  }
  return line + '\n';
}

ParsedJournal ParseJournal(std::string_view journal) {
  ParsedJournal parsed;
  const std::size_t end = journal.find('\n');
  if (end == std::string_view::npos || !journal.starts_with(kMagic)) return parsed;
  std::string_view fields = journal.substr(kMagic.size(), end - kMagic.size());
  JournalHeader& h = parsed.header;
  for (std::uint64_t* value : {&h.device, &h.inode, &h.mode, &h.fileSystem, &h.formerSize,
                               &h.formerHash, &h.newSize, &h.newHash}) {
    if (!TakeNumber(fields, *value)) return ParsedJournal();
  }
  if (!fields.empty()) return ParsedJournal();
  parsed.state = JournalState::kHeaderOnly;
  const std::string_view bytes = journal.substr(end + 1);
  if (bytes.size() < h.formerSize) return parsed;
  const std::string_view former = bytes.substr(0, h.formerSize);
  if (JournalHash(former) != h.formerHash) return parsed;
  parsed.former = former;
  parsed.state = JournalState::kFormerOnly;
  const std::string_view output = bytes.substr(h.formerSize);
  if (output.size() != h.newSize || JournalHash(output) != h.newHash) return parsed;
  parsed.output = output;
  parsed.state = JournalState::kWhole;
  return parsed;
}

bool LeftByInterruptedWrite(std::string_view now, std::string_view former,
                            std::string_view output) {
  // Greedy: where former and output agree the split does not matter.
  const std::size_t formerEnd = CommonRun(now, former, 0);
  const std::size_t outputEnd = CommonRun(now, output, formerEnd);
  const std::string_view rest = now.substr(outputEnd);
  if (outputEnd < former.size() && rest == former.substr(outputEnd)) return true;
  if (!rest.empty()) return false;
  // Ends there: the write makes the file no shorter than the former bytes
  // until it cuts it to the output's size, and putting back makes it no
  // shorter than that until it cuts it to the former size.
  return now.size() >= std::min(former.size(), output.size());
}

JournalVerdict JudgeJournal(std::string_view journalBytes, const ParsedJournal& journal,
                            std::string_view now) {
  if (journalBytes.empty()) return JournalVerdict::kUnneeded;
  if (journal.state == JournalState::kUnreadable) return JournalVerdict::kUnreadable;
  const JournalHeader& h = journal.header;
  const bool formerWhole = journal.state != JournalState::kHeaderOnly;
  if (formerWhole ? now == journal.former
                  : now.size() == h.formerSize && JournalHash(now) == h.formerHash) {
    return JournalVerdict::kUnneeded;
  }
  // A journal is on the disk before the file is touched: one cut short was
  // made by a run that never wrote, so the file changed by other hands.
  if (journal.state != JournalState::kWhole) return JournalVerdict::kChanged;
  if (now == journal.output) return JournalVerdict::kUnneeded;
  return LeftByInterruptedWrite(now, journal.former, journal.output) ? JournalVerdict::kRestore
                                                                     : JournalVerdict::kChanged;
}

std::uint64_t NarrowedMode(std::uint64_t recorded, std::uint64_t current) {
  recorded &= 07777;
  current &= 07777;
  const bool onlySetIdCleared = (recorded & ~kSetIdBits) == (current & ~kSetIdBits);
  return onlySetIdCleared ? recorded : recorded & current;
}
