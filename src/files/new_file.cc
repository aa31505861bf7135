// The one decision between replacing the new file and writing it in place;
// each platform's twin of NewFileTarget takes the steps.
#include "files/new_file.h"

#include "files/new_file_target.h"

NewFileResult WriteNewFile(const char* path, const NewFileContent& content,
                           const ContentDigest* expected) {
  NewFileTarget target;
  ReplaceStep step = target.Open(path, expected);
  if (step == ReplaceStep::kGoOn) step = target.CreateTemp();
  if (step == ReplaceStep::kGoOn) {
    step = target.WriteTemp(content) ? target.FinishTemp() : ReplaceStep::kCantWrite;
  }
  if (step == ReplaceStep::kGoOn) step = target.RenameTemp();
  switch (step) {
    case ReplaceStep::kGoOn:
      return NewFileResult::kWritten;
    case ReplaceStep::kInPlace:
      target.RemoveTemp();
      return target.WriteInPlace(content);
    case ReplaceStep::kCantOpen:
      return NewFileResult::kCantOpen;
    case ReplaceStep::kNotFlushed:
      return NewFileResult::kNotFlushed;
    case ReplaceStep::kChanged:
      return NewFileResult::kChanged;
    case ReplaceStep::kCantWrite:
      break;
  }
  return NewFileResult::kCantWrite;
}
