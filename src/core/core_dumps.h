// The programs hold the database password (and the key derived from it) in memory for the whole
// run; a core dump would write them to a file in the clear, readable wherever the system puts it.
#pragma once

namespace orvex {

// Turns off core dumps of this process (a core size limit of 0, soft and hard) and marks it not
// dumpable, which also keeps other processes of the same account from attaching to it and
// reading its memory. Called first thing by each program. Returns false when either step failed.
bool turnOffCoreDumps();

}  // namespace orvex
