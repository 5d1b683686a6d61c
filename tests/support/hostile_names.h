#pragma once
// What a hostile user of the directory may leave at a name a program writes: a symbolic
// link to a file outside, a link to a terminal, a FIFO, a directory, another user's file
// linked in. Set one up at a name, run the program, then ask whether what it led to was
// left alone; the tests of each output share this one table.

#include <gtest/gtest.h>

#include <string>
#include <sys/types.h>

#include "test_support.h"

namespace testing_support {

enum class Hostile { link_to_outside_file, link_to_terminal, fifo, directory, other_users_file };

inline const Hostile every_hostile_name[] = {Hostile::link_to_outside_file, Hostile::link_to_terminal,
                                             Hostile::fifo, Hostile::directory, Hostile::other_users_file};

const char* hostile_label(Hostile kind);

class HostileName {
 public:
  // Puts the hostile thing at dir/name.
  HostileName(const TempDir& dir, const std::string& name, Hostile kind);
  ~HostileName();
  HostileName(const HostileName&) = delete;
  HostileName& operator=(const HostileName&) = delete;

  // Only a directory stops the write (the rename fails with EISDIR); every other kind
  // is replaced by a regular file.
  bool stops_the_write() const { return kind_ == Hostile::directory; }
  // Expects what was there to be as it was: the outside file's bytes, mode and owner,
  // nothing on the terminal, the directory's entry; and at the name a regular file (the
  // new one) unless the name was a directory. The mode such a new file must have:
  // that of the other user's file it replaced, else 0666 less the umask.
  void expect_left_alone(mode_t new_mode) const;
  // The permission bits a new file at the name gets.
  mode_t expected_mode(mode_t umask_bits) const;

 private:
  const TempDir& dir_;
  std::string name_;
  Hostile kind_;
  TempDir outside_;
  int terminal_ = -1;  // the master side of the terminal linked to
};

}  // namespace testing_support
