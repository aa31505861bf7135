// Windows: the small steps that replacing a file and writing it in place
// share: writing to a handle, full paths, opening a file to overwrite it,
// reading it whole and putting bytes back at its start.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "files/new_file.h"

/// Set by Ctrl-C, Ctrl-Break or closing the console while a file is
/// overwritten in place: the writer stops, puts the former content back and
/// then ends as the default handler would have.
extern volatile LONG g_interrupted;

/// Writes to a handle from where it stands; a failed write, or Ctrl-C that
/// has come, stops it for good.
class HandleSink final : public NewFileSink {
 public:
  explicit HandleSink(HANDLE file) : m_file(file) {}

  bool Write(const char* data, std::size_t size) override;
  unsigned long long Written() const { return m_written; }

 private:
  HANDLE m_file;
  bool m_failed = false;
  unsigned long long m_written = 0;
};

/// text, in the ANSI code page, as UTF-16.
std::wstring Widened(const char* text);

/// The full path of path in the "\\?\" form, and where its name begins in
/// it; empty when it has no such form (a device, an empty name).
std::wstring FullPath(const char* path, std::size_t& nameStart);

/// Ends file at size.
bool SetEnd(HANDLE file, unsigned long long size);

/// Opens path for reading and writing, sharing both, so that a second run
/// waits at the lock instead of failing; a process holding it without
/// sharing is waited for a while.
HANDLE OpenToOverwrite(const std::wstring& full, const char* path, DWORD disposition);

/// All of file's bytes from its start; false when a read failed.
bool ReadAll(HANDLE file, std::string& bytes);

/// Writes bytes at the start of file and ends it there, on the disk.
bool PutAtStart(HANDLE file, const std::string& bytes);

/// Whether file, open for reading, holds exactly the bytes expected.
Holding HoldsExpected(HANDLE file, const ContentDigest& expected);
