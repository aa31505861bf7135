// aliascheck --lsp: a Language Server Protocol server for old alias files.
#pragma once

#include <istream>
#include <ostream>

#include "check/lsp/settings.h"

namespace lsp {

/// Serves one client that writes to in and reads out, until it says exit or
/// in ends; returns the exit status LSP gives: 0 after a shutdown request,
/// 1 otherwise. settings hold until the client sets its own.
int Serve(std::istream& in, std::ostream& out, const Settings& settings = {});

}  // namespace lsp
