#pragma once
// The causes of a system failure in French, as the operator reads them: on the console
// after an input/output failure, and on standard error. Code page 437 bytes.

#include <string_view>

namespace platform {

// The French text of a system error number; "erreur système" for a number without one.
// The text lasts as long as the program.
std::string_view french_cause(int error_number);

// The cause of an input that open_read refused: its ENXIO says that the name holds no
// regular file (a FIFO, a device, a socket); any other number is french_cause's.
std::string_view open_read_cause(int error_number);

}  // namespace platform
