#pragma once
// The temporary files of a run that are not yet renamed into place, and their removal
// when a signal ends the process. Used by the file layer alone.

#include <string>

namespace platform::temporaries {

// Creates name in the folder dir_fd (AT_FDCWD: the current directory) exclusively (never
// through a symbolic link, never blocking) with mode, and notes it so that a signal removes
// it through that same descriptor; signals wait meanwhile, so no file is ever made that a
// signal would leave behind. dir_fd must stay open until the slot is forgotten. Returns the
// descriptor and sets *slot, or -1 with errno set.
int create_noted(int dir_fd, const std::string& name, unsigned mode, int* slot);
// Forgets the temporary in slot (renamed into place, or removed by the caller).
void forget(int slot);
// Removes the temporary in slot and forgets it.
void remove(int slot);

// Kernel random bits for a name nobody can foresee, into *suffix: 0, or the error number
// of the random source, and then no name at all.
int random_suffix(std::string* suffix);
// Test hook: every later draw of random bits fails with error_number (0: none fails).
void fail_random_source(int error_number);

}  // namespace platform::temporaries
