// The journal of a file written in place: its former bytes, kept on the disk
// beside it until the new bytes are, so that an interrupted write can be
// undone by this run or the next one. Only the layout lives here; the
// platform's in-place writer reads and writes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// What a journal says of the file it was made for.
struct JournalHeader {
  std::uint64_t device = 0;  // the file's device and inode when journaled
  std::uint64_t inode = 0;
  std::uint64_t mode = 0;  // its mode, set-ID bits included
  std::uint64_t size = 0;  // how many former bytes follow the header
  std::uint64_t hash = 0;  // JournalHash of those bytes
};

/// The name of the journal beside the file called name:
/// ".NAME.aliasconv-journal", NAME cut as a temporary file's name is.
std::string JournalFileName(std::string_view name);

/// The name of the journal kept in the shared folder for temporary files
/// (/var/tmp) when the file's own folder takes none: by device and inode.
std::string SharedJournalFileName(std::uint64_t device, std::uint64_t inode);

/// A 64-bit FNV-1a hash: enough to tell a journal cut short by a power loss
/// from a whole one.
std::uint64_t JournalHash(std::string_view bytes);

/// The header line that begins a journal of header.
std::string JournalHeaderLine(const JournalHeader& header);

/// Reads a whole journal: true, with its header and the former bytes it
/// holds, only when it is complete and its bytes match its hash.
bool ParseJournal(std::string_view journal, JournalHeader& header, std::string_view& former);
