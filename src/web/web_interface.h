// The web page's way into the checker and the converter: plain C functions
// over bytes in the module's memory, so that no rule is written twice in
// the page's script. Each call leaves its result in one buffer that the
// page copies out before its next call.
#pragma once

#include <cstddef>

extern "C" {

/// Checks the size bytes at oldFile as the old file called name, reading
/// two-byte characters of codePage (0 for none, 932, 936, 949, 950, 1361),
/// and leaves the JSON document that aliascheck -f json writes for it.
/// Returns 1 when the file would convert, 0 when not.
int aliasconv_check(const char* oldFile, std::size_t size, unsigned codePage, const char* name);

/// Leaves the line that ends aliascheck's report of the last file checked
/// ("NAME: 5 aliases, ..." or "NAME: 1 error, 0 warnings").
void aliasconv_summary(void);

/// Converts the old file as aliasconv does and leaves the new file's bytes
/// (returning 1), or the converter's message for name, byte for byte
/// (returning 0).
int aliasconv_convert(const char* oldFile, std::size_t size, unsigned codePage, const char* name);

/// Leaves the patch that aliascheck -f diff writes for the old file called
/// name: every fix the check offers, settled as they apply all at once.
/// Returns 1 when there is a fix, 0 when not.
int aliasconv_diff(const char* oldFile, std::size_t size, unsigned codePage, const char* name);

/// Leaves what aliascheck --explain writes for the ID, or with an empty ID
/// what --list-ids writes. Returns 0 for an unknown ID.
int aliasconv_explain(const char* id);

/// The bytes that the last call left, and how many there are.
const char* aliasconv_result(void);
std::size_t aliasconv_result_size(void);
}
