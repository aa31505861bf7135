#pragma once

#include <cstdio>

#include "common/lead_bytes.h"

/// The whole checker after start-up: reads the command line, checks every
/// old file named on it (under systemLeads unless -c says otherwise), writes
/// the findings to out and usage problems to err, and returns the exit
/// status: 0 when every file would convert, 1 otherwise, 2 for bad usage.
int RunAliasCheck(int argc, const char* const* argv, const LeadByteSet& systemLeads, std::FILE* out,
                  std::FILE* err);
