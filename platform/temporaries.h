#pragma once
// The temporary files of a run that are not yet renamed into place, and their removal
// when SIGINT, SIGTERM or SIGHUP ends the process. Used by the file layer alone.

#include <string>

namespace platform::temporaries {

// Creates path exclusively (never through a symbolic link, never blocking) with mode,
// and notes it so that a signal removes it; signals wait meanwhile, so no file is ever
// made that a signal would leave behind. Returns the descriptor and sets *slot, or -1
// with errno set.
int create_noted(const std::string& path, unsigned mode, int* slot);
// Forgets the temporary in slot (renamed into place, or removed by the caller).
void forget(int slot);
// Removes the temporary in slot and forgets it.
void remove(int slot, const std::string& path);

// Kernel random bits for a name nobody can foresee.
std::string random_suffix();

}  // namespace platform::temporaries
