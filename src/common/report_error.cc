/*
 * Formats error messages where only "%s" is special and sends each one to standard error, or
 * appends it to the string set by CaptureErrors. ReportError formats into one static area and then
 * writes or appends exactly the formatted length, so no terminating zero is passed on.
 */
#include "common/report_error.h"

#include <cstdio>

std::size_t FormatErrorMessage(char* area, std::size_t size, const char* format,
                               std::va_list args) {
  std::size_t length = 0;
  auto put = [&](char c) {
    // One byte is always kept for the terminating zero: with size 4, at most 3 bytes are stored
    // and any later bytes are dropped.
    if (length + 1 < size) area[length++] = c;
  };
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      for (const char* arg = va_arg(args, const char*); *arg != '\0'; ++arg) put(*arg);
      // Skips the 's' so that the loop's own increment moves past the whole "%s".
      ++p;
    } else {
      put(*p);
    }
  }
  area[length] = '\0';
  return length;
}

namespace {
std::string* g_capture = nullptr;
}  // namespace

std::string* CaptureErrors(std::string* capture) {
  std::string* const before = g_capture;
  g_capture = capture;
  return before;
}

void ReportError(const char* format, ...) {
  static char area[kMessageAreaSize];
  std::va_list args;
  va_start(args, format);
  const std::size_t length = FormatErrorMessage(area, sizeof area, format, args);
  va_end(args);
  if (g_capture != nullptr) {
    g_capture->append(area, length);
  } else {
    std::fwrite(area, 1, length, stderr);
  }
}
