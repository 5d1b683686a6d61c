#pragma once
// Which terminal a descriptor writes to.

namespace platform {

// Whether descriptors a and b are the same terminal, so that what is written on one is
// seen on the other already (standard output and standard error of an interactive run).
bool same_terminal(int a, int b);

}  // namespace platform
