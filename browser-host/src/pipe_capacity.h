#pragma once

namespace orvel::browser_host {

// Lets a pipe hold up to 1 MiB instead of the usual 64 KiB, if it is a pipe
// and the system allows it; never makes one smaller. With room for several
// reads' worth, writers and readers on either side wake each other far less
// often. Frames still pass one by one: only how much may wait in the pipe
// changes.
void widen_pipe(int fd);

}  // namespace orvel::browser_host
