#pragma once
// LOGTUK.CNF: the BBS's call sign, a name and a label per port, and the console path.

#include "common/types.h"
#include "console.h"
#include "reader.h"

namespace vk {

inline constexpr std::string_view config_name = "LOGTUK.CNF";

// Reads LOGTUK.CNF from the current directory. Throws FatalError 5 (no file) or 6 (empty
// or incomplete), or IoFailure when the file is there but cannot be read.
void read_config(Config& config, LineReader& reader);

// Clears the screen and writes the run's title, the BBS's call sign in it, and the blank
// row below it.
void show_title(Console& console, const Config& config);

}  // namespace vk
