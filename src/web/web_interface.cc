#include "web/web_interface.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "check/engine/file_check.h"
#include "check/findings/explain.h"
#include "check/findings/finding_ids.h"
#include "check/reports/checked_file.h"
#include "check/reports/diff_sink.h"
#include "check/reports/json_report.h"
#include "check/reports/summary_line.h"
#include "common/lead_bytes.h"
#include "common/report_error.h"
#include "driver/convert_bytes.h"
#include "table/alias_table.h"

namespace {

std::string g_result;
std::string g_summary;  // of the last check
unsigned g_diffs = 0;   // made so far, to name their files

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

int aliasconv_diff(const char* oldFile, std::size_t size, unsigned codePage, const char* name) {
  // The diff reads the file again for the lines it shows: the bytes are put
  // in a file, in the module's own memory in the page (and in the folder of
  // temporary files in the tests), under a name no other call takes.
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return Leave("", 0);
  const std::string path = (folder / ("aliasconv-page-" + std::to_string(std::random_device()()) +
                                      "-" + std::to_string(++g_diffs) + ".old"))
                               .string();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return Leave("", 0);
  const bool written = std::fwrite(oldFile, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) {
    std::remove(path.c_str());
    return Leave("", 0);
  }
  std::string patch;
  DiffSink sink([&](std::string_view bytes) { patch.append(bytes); });
  sink.BeginFile(name, path);
  CheckSettings settings;
  settings.tell = [&](const Diagnostic& d) { sink.Add(d); };
  const FileCheck check =
      CheckOldBytes(std::string_view(oldFile, size), CodePageLeadBytes(codePage), settings);
  sink.EndFile(check, check.errors == 0);
  std::remove(path.c_str());
  const int fixes = patch.empty() ? 0 : 1;
  return Leave(std::move(patch), fixes);
}

int aliasconv_explain(const char* id) {
  if (*id == '\0') return Leave(IdList(), 1);
  const std::optional<Finding> finding = FindingOfId(id);
  return finding ? Leave(Explanation(*finding), 1) : Leave("", 0);
}

const char* aliasconv_result(void) { return g_result.data(); }

std::size_t aliasconv_result_size(void) { return g_result.size(); }
