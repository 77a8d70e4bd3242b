// The per-user folder of the program's run-time files: the single-instance
// lock and the command socket.
#pragma once

#include <string>

namespace platform {

// $XDG_RUNTIME_DIR when it names an absolute folder; otherwise
// <tmp>/pemu-<uid> (<tmp>: $TMPDIR when absolute, else /tmp), made with mode
// 0700 when missing. When that folder is not a private folder of this user
// (a link, another user's, open to others), which another user could have
// made to take over our lock or socket or to keep us from starting, it is
// refused (logged with the reason) and a private folder
// <tmp>/pemu-<uid>-XXXXXX is used instead: the first one of this user that
// exists, else a new one with a unique name. Empty when none can be had;
// the reason goes to *error when error is not null.
std::string InstanceDirectory(std::string* error = nullptr);

}  // namespace platform
