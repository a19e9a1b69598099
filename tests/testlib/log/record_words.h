#pragma once
// What the record of batch logs says, in the program's words, as the tests of every side that
// writes a batch log expect it.
#include <string>

namespace hvxtest::logtest {

inline const std::string kNoRecord = "this program has no record of writing it";
// What a program that has only the record says of a log not as the record last noted it: true
// whether another program changed it or a run of this program could not be noted.
inline const std::string kChangedSince =
    "it was changed after this program last noted it in its record of batch logs (by another program, or by a run "
    "of this program that could not be noted there)";
// Why the record could not take a run's start or end while another program held its lock all
// through the wait, as said at that moment and remembered after it.
inline const std::string kBusyThen = "another program was using the record for more than 5 seconds";

// This process's refusal of a re-write of a log whose last change it could not note, because of `why`.
inline std::string rememberedRefusal(const std::string& why) {
  return "this program could not note in its record of batch logs what it last wrote into it (" + why +
         "), so it cannot vouch for what the log holds; empty or remove the file yourself to re-write it, or choose "
         "another log file";
}

}  // namespace hvxtest::logtest
