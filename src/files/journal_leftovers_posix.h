// POSIX: what the user's own folder for journals still holds of other
// files, told whenever a run keeps a journal there, so that nothing left in
// it piles up unseen.
#pragma once

#include <string>

#include "files/journal_place_posix.h"

/// Lines (each ending in a newline, without the program's name) that tell
/// of every journal in place's folder other than the one place names: one
/// waiting for the run that restores its file, or one kept aside, which no
/// run restores. Empty when there is none.
std::string LeftoverJournals(const JournalPlace& place);
