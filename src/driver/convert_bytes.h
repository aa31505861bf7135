// The whole conversion over bytes in memory: the same normaliser, parser and
// writer as a run over files, without touching the disk.
#pragma once

#include <string>
#include <string_view>

#include "table/alias_table.h"

/// Loads table from the old file's bytes under the table's lead bytes and,
/// on success, sets newFile to the bytes of the new file. 1 on success; 0
/// after reporting the failure as a run would (path names the old file in
/// messages).
int ConvertBytes(CAliasTable& table, std::string_view oldFile, const char* path,
                 std::string& newFile);
