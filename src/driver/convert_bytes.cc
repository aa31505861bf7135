/*
 * Converts old-format bytes to new-format text in memory, reporting a memory shortage as a failure
 * instead of letting std::bad_alloc escape.
 */
#include "driver/convert_bytes.h"

#include <new>

#include "common/report_error.h"

int ConvertBytes(CAliasTable& table, std::string_view oldFile, const char* path,
                 std::string& newFile) {
  try {
    if (!table.LoadBytes(oldFile, path)) return 0;
    newFile = table.NewFormatText();
    return 1;
  } catch (const std::bad_alloc&) {
    ReportError("not enough memory");
    return 0;
  }
}
