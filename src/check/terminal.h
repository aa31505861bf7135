// Whether a report goes to a terminal that wants colours.
#pragma once

#include <cstdio>

/// True when out is a terminal and NO_COLOR is not set (or empty).
bool ColorsWanted(std::FILE* out);
