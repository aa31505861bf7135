#include "web/web_interface.h"

#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "check/checked_file.h"
#include "check/file_check.h"
#include "check/json_report.h"
#include "check/summary_line.h"
#include "common/lead_bytes.h"
#include "common/report_error.h"
#include "driver/convert_bytes.h"
#include "table/alias_table.h"

namespace {

std::string g_result;
std::string g_summary;  // of the last check

// Leaves text for the page to copy out, and returns status.
int Leave(std::string text, int status) {
  g_result = std::move(text);
  return status;
}

}  // namespace

int aliasconv_check(const char* oldFile, std::size_t size, unsigned codePage, const char* name) {
  try {
    std::vector<CheckedFile> files;
    files.push_back(
        {name, CheckOldBytes(std::string_view(oldFile, size), CodePageLeadBytes(codePage))});
    const bool converts = files.front().check.errors == 0;
    g_summary = SummaryLine(name, files.front().check, converts);
    return Leave(JsonReport(files, CodePageLeadBytes(codePage)), converts ? 1 : 0);
  } catch (const std::bad_alloc&) {
    // Natively; the WebAssembly module stops instead, and the page makes a
    // new one.
    g_result.clear();
    g_result.shrink_to_fit();
    g_summary = std::string(name) + ": not enough memory";
    return Leave("not enough memory", 0);
  }
}

void aliasconv_summary(void) { g_result = g_summary; }

int aliasconv_convert(const char* oldFile, std::size_t size, unsigned codePage, const char* name) {
  // The text area makes the table large: keep it off the stack.
  std::unique_ptr<CAliasTable> table(new (std::nothrow) CAliasTable(CodePageLeadBytes(codePage)));
  g_result.clear();
  g_result.shrink_to_fit();
  if (!table) return Leave("not enough memory", 0);
  std::string message;
  std::string* const before = CaptureErrors(&message);
  std::string newFile;
  const int converted = ConvertBytes(*table, std::string_view(oldFile, size), name, newFile);
  CaptureErrors(before);
  return converted ? Leave(std::move(newFile), 1) : Leave(std::move(message), 0);
}

const char* aliasconv_result(void) { return g_result.data(); }

std::size_t aliasconv_result_size(void) { return g_result.size(); }
