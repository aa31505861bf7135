// The journal of a file written in place: its former bytes and the new ones
// being written, kept on the disk beside it until the new bytes are, so that
// an interrupted write can be undone by this run or the next one. The layout
// and the judgement of what the file holds live here; the platform's
// in-place writer reads and writes the journal.
//
// The new bytes are kept whole, not as a hash: the next run must recognise
// a file that holds a part of them followed by the rest of the former bytes,
// and it runs before anything that could produce them again (the old file
// is read after recovery, and may be the file itself). Numbers (device,
// inode, file system) only say where to look; the bytes decide.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/new_file.h"

/// What a journal says of the file it was made for.
struct JournalHeader {
  std::uint64_t device = 0;  // the file's device and inode when journaled
  std::uint64_t inode = 0;
  std::uint64_t mode = 0;        // its mode, set-ID bits included
  std::uint64_t fileSystem = 0;  // the file system's own identity (f_fsid, volume serial)
  std::uint64_t formerSize = 0;  // how many former bytes follow the header
  std::uint64_t formerHash = 0;  // JournalHash of those bytes
  std::uint64_t newSize = 0;     // how many new bytes follow them
  std::uint64_t newHash = 0;     // JournalHash of those
};

/// How much of a journal was read back whole.
enum class JournalState {
  kUnreadable,  // no header: not a journal this program can read
  kHeaderOnly,  // the header, the former bytes cut short (the file was not yet touched)
  kFormerOnly,  // header and former bytes, the new ones cut short (not yet touched either)
  kWhole,       // everything, every hash matching
};

/// A journal as read back: views into the bytes it was parsed from.
struct ParsedJournal {
  JournalState state = JournalState::kUnreadable;
  JournalHeader header;
  std::string_view former;  // whole from kFormerOnly on
  std::string_view output;  // whole at kWhole
};

/// What to do with a journal, given the file's current bytes.
enum class JournalVerdict {
  kUnneeded,    // the file holds its former bytes, or the whole new ones: remove the journal
  kRestore,     // the file holds what the interrupted write left: put the former bytes back
  kChanged,     // the file holds something else: someone changed it since; keep the journal
  kUnreadable,  // not a journal: keep it, restore nothing
};

/// The name of the journal beside the file called name:
/// ".NAME.aliasconv-journal", NAME cut as a temporary file's name is.
std::string JournalFileName(std::string_view name);

/// The name of the journal kept in the user's own folder for journals when
/// the file's folder takes none: by device and inode, which only point.
std::string SharedJournalFileName(std::uint64_t device, std::uint64_t inode);

/// The name a journal that is kept but no longer in the way is renamed to:
/// NAME.kept-RANDOM, RANDOM made of the given bytes in letters and digits.
std::string KeptJournalName(std::string_view name, std::string_view random);

/// Where a JournalHash starts.
constexpr std::uint64_t kJournalHashStart = 14695981039346656037ULL;

/// A 64-bit FNV-1a hash, of bytes following those that gave start: enough
/// to tell a journal cut short by a power loss from a whole one.
std::uint64_t JournalHash(std::string_view bytes, std::uint64_t start = kJournalHashStart);

/// The header line that begins a journal of header.
std::string JournalHeaderLine(const JournalHeader& header);

/// Reads a journal as far as it is whole.
ParsedJournal ParseJournal(std::string_view journal);

/// Whether now is what an interrupted write of output over former, or an
/// interrupted putting back of former over that, can leave: a prefix of
/// former, then a run of output, then the rest of former at its place, the
/// file cut to one of the sizes the writer gives it or not yet.
bool LeftByInterruptedWrite(std::string_view now, std::string_view former, std::string_view output);

/// Judges the journal read as journal (whose bytes were journalBytes) of a
/// file that now holds now. An empty journal was made and never filled: the
/// file was not touched.
JournalVerdict JudgeJournal(std::string_view journalBytes, const ParsedJournal& journal,
                            std::string_view now);

/// The mode to give a file recorded with mode recorded that has mode current
/// now: never wider than either, and a set-ID bit only where it was recorded
/// and current differs from recorded in set-ID bits alone (a write by anyone
/// but root clears them, and cannot be told from the owner clearing just
/// them).
std::uint64_t NarrowedMode(std::uint64_t recorded, std::uint64_t current);

/// Counts and hashes the bytes passing to next (when there is one): the new
/// content is measured for the journal's header without being kept, and
/// checked to come out the same each time it is produced.
class MeasuringSink final : public NewFileSink {
 public:
  explicit MeasuringSink(NewFileSink* next) : m_next(next) {}

  bool Write(const char* data, std::size_t size) override {
    m_hash = JournalHash(std::string_view(data, size), m_hash);
    m_size += size;
    return m_next == nullptr || m_next->Write(data, size);
  }
  bool Same(const MeasuringSink& other) const {
    return m_size == other.m_size && m_hash == other.m_hash;
  }
  std::uint64_t Size() const { return m_size; }
  std::uint64_t Hash() const { return m_hash; }

 private:
  NewFileSink* m_next;
  std::uint64_t m_hash = kJournalHashStart;
  std::uint64_t m_size = 0;
};
