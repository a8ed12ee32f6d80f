#pragma once

#include <sys/stat.h>

namespace platform {

// Whether this process may change what lies at st, judged from the mode bits and ownership as
// they apply to its effective user and groups. access() is no help here: it says yes to root for
// everything.
//
// A folder is writable for the class of the process (owner, group or others) as for any user:
// root does not count as the owner of other users' folders, so it never leaves files of its own
// in them. A regular file follows the same rule, except that root may replace a file with any
// write bit set, since it keeps the file's owner when it does; a file without any (0444) stays.
bool mayWrite(const struct stat& st);

}  // namespace platform
