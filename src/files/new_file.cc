// The one decision between replacing the new file and writing it in place;
// each platform's twin of NewFileTarget takes the steps.
#include "files/new_file.h"

#include <cstdio>

#include "files/new_file_target.h"

// Runs the replacement steps in order, each only while the one before returned kGoOn, and turns
// the last step into a result; kInPlace from any step switches to writing the file itself.
NewFileResult WriteNewFile(const char* path, const NewFileContent& content,
                           const ContentDigest* expected, std::string* note) {
  NewFileTarget target;
  ReplaceStep step = target.Open(path, expected);
  if (step == ReplaceStep::kGoOn) step = target.CreateTemp();
  if (step == ReplaceStep::kGoOn) {
    // A failed write skips FinishTemp and counts as kCantWrite; the temporary file it leaves is
    // removed by the target's destructor.
    step = target.WriteTemp(content) ? target.FinishTemp() : ReplaceStep::kCantWrite;
  }
  if (step == ReplaceStep::kGoOn) step = target.RenameTemp();
  switch (step) {
    case ReplaceStep::kGoOn:
      return NewFileResult::kWritten;
    case ReplaceStep::kInPlace: {
      // The temporary file goes first, so no temporary file sits beside the file while the file
      // itself is overwritten.
      target.RemoveTemp();
      std::string said;
      const NewFileResult result = target.WriteInPlace(content, said);
      // note is set whenever it is given, whatever the result, because WriteInPlace fills a local
      // string.
      if (note != nullptr) *note = said;
      return result;
    }
    case ReplaceStep::kCantOpen:
      return NewFileResult::kCantOpen;
    case ReplaceStep::kNotFlushed:
      return NewFileResult::kNotFlushed;
    case ReplaceStep::kChanged:
      return NewFileResult::kChanged;
    case ReplaceStep::kCantWrite:
      // kCantWrite breaks to the final return, which also covers any value the switch does not
      // name.
      break;
  }
  return NewFileResult::kCantWrite;
}

// kNothing yields an empty string; kRestored may yield two lines, the second only when set-ID bits
// were lost.
std::string RecoveryMessage(std::string_view program, std::string_view path,
                            const Recovery& recovery) {
  const std::string start = std::string(program) + ": " + std::string(path);
  switch (recovery.result) {
    case RecoveryResult::kNothing:
      break;
    case RecoveryResult::kRestored: {
      std::string told = std::string(program) + ": restored " + std::string(path) + " from " +
                         recovery.journal + " left by an interrupted run\n";
      if (recovery.setIdNotGivenBack != 0) {
        char modes[64];
        // %04o pads to four octal digits: modes 04755 then and 0755 now print "had mode 4755 … has
        // 0755 now".
        std::snprintf(modes, sizeof modes, "had mode %04o when that run began and has %04o now",
                      recovery.modeThen, recovery.modeNow);
        told += start + ' ' + modes + ": its set-ID bits were not given back\n";
      }
      return told;
    }
    case RecoveryResult::kStillDamaged:
      return start + " was left part written by an interrupted run; its former content is in " +
             recovery.journal + '\n';
    case RecoveryResult::kNotRestored: {
      std::string why;
      switch (recovery.because) {
        case NotRestoredBecause::kFileChanged:
          why = std::string(path) + " has changed since";
          break;
        case NotRestoredBecause::kFileGone:
          why = std::string(path) + " is no longer there";
          break;
        case NotRestoredBecause::kNotAJournal:
          why = "it is not a whole journal";
          break;
        case NotRestoredBecause::kOtherFileSystem:
          why = "it was made for a file on another file system";
          break;
      }
      return start + " was not restored from " + recovery.journal +
             " left by an interrupted run: " + why + "; the journal is kept as " + recovery.keptAs +
             '\n';
    }
  }
  return std::string();
}

bool RecoverBeforeReading(std::string_view program, const char* path, std::string* message) {
  const Recovery recovery = RecoverNewFile(path);
  *message = RecoveryMessage(program, path, recovery);
  // Only kNothing and kRestored let the caller go on; a file still damaged or a journal not
  // restored stops the run. message must not be null, since it is always written.
  return recovery.result == RecoveryResult::kNothing ||
         recovery.result == RecoveryResult::kRestored;
}

std::vector<std::string> NoteLines(std::string_view program, std::string_view note) {
  std::vector<std::string> lines;
  // For "a\n\nb" the pieces are "a", "" (skipped) and "b", giving "P: a\n" and "P: b\n"; a
  // trailing newline adds no empty line.
  for (std::size_t start = 0; start < note.size();) {
    std::size_t end = note.find('\n', start);
    if (end == std::string_view::npos) end = note.size();
    if (end > start) {
      lines.push_back(std::string(program) + ": " + std::string(note.substr(start, end - start)) +
                      '\n');
    }
    start = end + 1;
  }
  return lines;
}
