// The run over the files named on the command line: each checked, or fixed
// and then checked, into the one report that a sink makes.
#pragma once

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "check/command_line/check_options.h"
#include "check/engine/report_sink.h"
#include "common/lead_bytes.h"

inline constexpr const char* kProgram = "aliascheck";

/// text on out, as it is.
void WriteText(std::FILE* out, std::string_view text);

/// True for "-", standard input.
bool IsStandardInput(const char* path);

/// The sink of the report the options ask for, writing to out.
std::unique_ptr<ReportSink> SinkFor(const CheckOptions& options, const LeadByteSet& leads,
                                    bool color, std::FILE* out);

/// Checks the file at path ("-": standard input) into sink; true when it
/// passes under the options.
bool CheckFile(const char* path, const LeadByteSet& leads, const CheckOptions& options,
               const std::set<std::string>* accounts, ReportSink& sink);

/// --fix on one file: applies its fixes (the fixed text of standard input
/// goes to fixedOut), then reports what is left to sink; true when nothing
/// failed and what is left passes. What went wrong in fixing goes to err.
bool FixFile(const char* path, const LeadByteSet& leads, const CheckOptions& options,
             const std::set<std::string>* accounts, ReportSink& sink, std::FILE* fixedOut,
             std::FILE* err);
