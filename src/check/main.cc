/*
 * Runs the checker on argv with the lead bytes SystemLeadBytes gives, reporting to stdout and
 * stderr.
 */
#include <cstdio>

#include "check/command_line/check_run.h"
#include "common/lead_bytes.h"

int main(int argc, char** argv) {
  return RunAliasCheck(argc, argv, SystemLeadBytes(), stdout, stderr);
}
