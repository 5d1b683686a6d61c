#pragma once
// The causes of a system failure in French, as the operator reads them: on the console
// after an input/output failure, and on standard error. Code page 437 bytes.

#include <string_view>

namespace platform {

// The French text of a system error number; "erreur système" for a number without one.
// The text lasts as long as the program.
std::string_view french_cause(int error_number);

}  // namespace platform
