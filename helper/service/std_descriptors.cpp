#include "service/std_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orvel {

bool reserveStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is `fd` itself, since the lower ones are open by now.
    int null = open("/dev/null", O_RDWR);
    if (null < 0) return false;
    if (null != fd) {
      if (dup2(null, fd) < 0) return false;
      close(null);
    }
  }
  return true;
}

}  // namespace orvel
