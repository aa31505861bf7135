// Every fix of a file as a unified diff, as patch -p1 and git apply take it.
#pragma once

#include <string>
#include <string_view>

#include "check/checked_file.h"

/// The diff that applies the fixes of file to its bytes (the file as read:
/// lines end in LF or CR LF); empty when there is no fix.
std::string FixDiff(const CheckedFile& file, std::string_view bytes);
