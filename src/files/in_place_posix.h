// POSIX: writing a regular file in place without ever losing its only copy.
// Under a lock, its former bytes and the new ones go to a journal on the
// disk first (beside it, or in the user's own folder in /var/tmp when its
// folder takes no new file); only then is it overwritten, with the
// terminating signals held back. Any failure while
// the program runs puts the former bytes back; after SIGKILL or a power
// loss, the next run finds the journal and does (RecoverNewFile).
#pragma once

#include <string>

#include "files/held_signals_posix.h"
#include "files/new_file.h"

/// Writes content over the regular file open for reading and writing as
/// fd, which path names: kWritten once it holds the content on the disk and
/// the journal is gone; otherwise it holds its former bytes again (or, when
/// even putting them back failed, the journal stays for the next run and
/// note says where). With expected, a file that holds other bytes once
/// locked is left as it is (kChanged).
NewFileResult OverwriteInPlace(int fd, const std::string& path, const NewFileContent& content,
                               const TerminatingSignalsHeld& held, std::string& note,
                               const ContentDigest* expected = nullptr);
