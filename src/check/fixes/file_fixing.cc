/*
 * Fixes an old file, or a stream, in the same pass as its check. The check's findings go, through
 * the replaced tell callback, to a FixedTextWriter. For a file that writer fills a HunkBuffer; for
 * a stream it fills a string. For a file, two ForwardReaders reread it alongside the check, and
 * the file is replaced through WriteNewFile only when the check and both rereads saw bytes with
 * one digest and the size and modification time are as they were before. FixResultMessage turns
 * each FixResult into what the user is told.
 */
#include "check/fixes/file_fixing.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "check/engine/file_reading.h"
#include "check/fixes/fixed_text.h"
#include "check/fixes/forward_reader.h"
#include "check/fixes/hunk_buffer.h"
#include "files/new_file.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kReadBlock = 64 * 1024;

// A file's lines, found by one reader and copied by another, both forward,
// each telling what it read.
class FileLines final : public LineSource {
 public:
  // Both readers must open. The scanner runs ahead to find lines while the copier trails behind
  // it, because a ForwardReader drops a block once it reads the next one and could not go back to
  // copy a line it has passed.
  bool Open(const std::string& path) {
    return m_scan.Open(path, &m_scanned) && m_copy.Open(path, &m_copied);
  }
  bool NextLine(LineSpan* line) override { return m_scan.NextLine(line); }
  void Copy(std::uint64_t offset, std::uint64_t count, const ReportOutput& out) override {
    m_copy.Copy(offset, count, out);
  }
  bool Failed() const { return m_scan.Failed() || m_copy.Failed(); }
  /// Whether both readers read bytes with this digest, once both are read
  /// to the end.
  bool BothRead(const ContentDigest& digest) {
    // Each reader is read to the end so that its digest covers the whole file and not only the
    // lines the fixes needed; bytes added after the check then give a different digest.
    m_scan.ReadToEnd();
    m_copy.ReadToEnd();
    return m_scanned.Digest() == digest && m_copied.Digest() == digest;
  }

 private:
  ContentDigester m_scanned;
  ContentDigester m_copied;
  ForwardReader m_scan;
  ForwardReader m_copy;
};

// The fixed file, produced again for each write WriteNewFile asks for.
class FixedContent final : public NewFileContent {
 public:
  explicit FixedContent(HunkBuffer& bytes) : m_bytes(bytes) {}
  // CopyTo keeps the bytes, so WriteNewFile can ask for them again and get the same bytes each
  // time; the result is false as soon as one sink write fails.
  bool WriteTo(NewFileSink& sink) const override {
    return m_bytes.CopyTo(
        [&](std::string_view bytes) { return sink.Write(bytes.data(), bytes.size()); });
  }
  std::size_t Size() const override { return m_bytes.Size(); }

 private:
  HunkBuffer& m_bytes;
};

// What tells one version of a file from the next, seen from its path.
struct Version {
  std::uintmax_t size = 0;
  fs::file_time_type modified;
  bool operator==(const Version&) const = default;
};

// False when either call fails, for example when the path is gone; a differing size or
// modification time counts as another version.
bool VersionOf(const char* path, Version* version) {
  std::error_code error;
  version->size = fs::file_size(path, error);
  if (error) return false;
  version->modified = fs::last_write_time(path, error);
  return !error;
}

bool Unreadable(const FileCheck& check) {
  for (const Diagnostic& d : check.diagnostics) {
    if (d.finding == Finding::kUnreadableFile) return true;
  }
  return false;
}

}  // namespace

FixResult FixOldFile(const char* path, const LeadByteSet& leads, CheckSettings settings,
                     std::string* note) {
  // A missing path or a directory counts as unreadable. Other files that are not regular, such as
  // pipes and devices, get their own result, because this path reads the file more than once.
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::exists(status) || fs::is_directory(status)) return FixResult::kCantRead;
  if (!fs::is_regular_file(status)) return FixResult::kNotRegular;
  Version before;
  FileLines lines;
  // The version is taken before any read, so a change made while the file is checked shows when it
  // is compared afterwards.
  if (!VersionOf(path, &before) || !lines.Open(path)) return FixResult::kCantRead;
  HunkBuffer fixed;
  FixedTextWriter writer(lines, [&](std::string_view bytes) { fixed.Append(bytes); });
  // Every finding the check tells goes to the writer, which copies the lines up to it and fixes
  // it, so the writer runs in step with the check.
  settings.tell = [&](const Diagnostic& d) { writer.Add(d); };
  ContentDigester checked;
  // The check reads the file a third time, digesting it into checked.
  if (Unreadable(CheckOldFile(path, leads, settings, &checked))) return FixResult::kCantRead;
  writer.Finish();
  const ContentDigest read = checked.Digest();
  // The fixes come from the check, while the fixed text is built from the rereads, so all three
  // must have read the same bytes.
  const bool sameBytes = lines.BothRead(read);
  // A read that failed would cut the file short.
  if (lines.Failed() || !fixed.Whole()) return FixResult::kCantRead;
  // When no fix changes anything, the file is left alone, even if it changed in the meantime.
  if (!writer.Changed()) return FixResult::kNothingToFix;
  // The fixes are of the bytes checked; the file is replaced only while it
  // still holds them.
  Version after;
  if (!sameBytes || !VersionOf(path, &after) || !(after == before)) return FixResult::kChanged;
  // Each writer result maps to the FixResult of the same name.
  switch (WriteNewFile(path, FixedContent(fixed), &read, note)) {
    case NewFileResult::kWritten:
      return FixResult::kFixed;
    case NewFileResult::kCantOpen:
      return FixResult::kCantOpen;
    case NewFileResult::kCantWrite:
      return FixResult::kCantWrite;
    case NewFileResult::kCantLock:
      return FixResult::kCantLock;
    case NewFileResult::kNotFlushed:
      return FixResult::kNotFlushed;
    case NewFileResult::kChanged:
      return FixResult::kChanged;
  }
  // Reached only for a value outside the enumerators, which then counts as a failed write.
  return FixResult::kCantWrite;
}

bool FixOldStream(std::FILE* stream, const LeadByteSet& leads, CheckSettings settings,
                  std::string* fixed) {
  std::string old;
  // The stream cannot be read again, so all of it is held in memory. Each read of up to 64 KiB is
  // appended until one returns nothing, and an error then fails the call with *fixed untouched.
  std::string block(kReadBlock, '\0');
  std::size_t got = 0;
  while ((got = std::fread(block.data(), 1, block.size(), stream)) > 0) old.append(block, 0, got);
  if (std::ferror(stream) != 0) return false;
  fixed->clear();
  // The check and the writer both read old, so they see the same bytes and need no digest to
  // compare them.
  MemoryLines lines(old);
  FixedTextWriter writer(lines, [&](std::string_view bytes) { fixed->append(bytes); });
  settings.tell = [&](const Diagnostic& d) { writer.Add(d); };
  CheckOldBytes(old, leads, settings);
  writer.Finish();
  return true;
}

std::string FixResultMessage(std::string_view program, std::string_view path, FixResult result,
                             const std::string& note) {
  std::string told;
  // told is built for every result, but after a failure it follows the headline only for
  // kCantWrite.
  for (const std::string& line : NoteLines(program, note)) told += line;
  std::string problem;
  switch (result) {
    case FixResult::kNothingToFix:
    case FixResult::kFixed:
      // Success tells only what the note says, which may be nothing.
      return told;
    case FixResult::kCantRead:
      problem = "can't read it, so not fixed";
      break;
    case FixResult::kNotRegular:
      problem = "not a regular file, so not fixed";
      break;
    case FixResult::kChanged:
      problem = "changed while it was checked, so not fixed";
      break;
    case FixResult::kCantOpen:
      problem = "can't open it to write the fixes; it is unchanged";
      break;
    case FixResult::kCantWrite:
      // Unchanged unless the note says what was left.
      problem = told.empty() ? "can't write the fixes; it is unchanged" : "can't write the fixes";
      break;
    case FixResult::kCantLock:
      problem = "can't lock it to write the fixes; it is unchanged";
      break;
    case FixResult::kNotFlushed:
      problem = "fixed, but can't flush its folder";
      break;
  }
  // A failure gives one line, program, path and problem separated by ": ", ending in a newline.
  return std::string(program) + ": " + std::string(path) + ": " + problem + '\n' +
         (result == FixResult::kCantWrite ? told : std::string());
}
