#pragma once
// LOGTUK.CNF: the BBS's call sign, a name and a label per port, and the console path.

#include "common/types.h"
#include "console.h"
#include "reader.h"

namespace vk {

inline constexpr std::string_view config_name = "LOGTUK.CNF";

// Reads LOGTUK.CNF from the current directory, then clears the screen and writes the
// title. Throws FatalError 5 (no file) or 6 (empty or incomplete), or IoFailure when the
// file is there but cannot be read.
void read_config(Console& console, Config& config, LineReader& reader);

}  // namespace vk
