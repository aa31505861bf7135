// Test helpers: a work folder of the running test's own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

/// root/SUITE.NAME for the running test, so that no two tests share one.
inline std::filesystem::path CurrentTestFolder(const std::filesystem::path& root) {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  return root / (std::string(info->test_suite_name()) + '.' + info->name());
}
