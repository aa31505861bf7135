// Test helpers: old files made to measure and what the converter makes of
// them in memory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/convert_bytes.h"
#include "table/alias_table.h"

/// One alias with count members: each costs about 20 bytes of output, so a
/// few KiB of old file are several 16 KiB write blocks of new file.
inline std::string ManyMembers(const std::string& alias, int count) {
  std::string text = alias + ":m";
  for (int i = 1; i < count; ++i) text += ",m";
  return text + "\n";
}

/// The new file converted in memory from oldFile, which must convert.
inline std::string Converted(const std::string& oldFile) {
  auto table = std::make_unique<CAliasTable>();
  std::string newFile;
  EXPECT_EQ(ConvertBytes(*table, oldFile, "old.txt", newFile), 1);
  return newFile;
}
