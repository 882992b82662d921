// Processes, the file system and libraries looked up by name at run time.
//
// Contract: any thread; calls read the system at the moment of the call and do not wait for
// other applications. A library or symbol that is missing answers false, exactly as a failed
// lookup would on the real system; callers must work without it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace orvel {

class Processes {
 public:
  virtual pid_t ownPid() = 0;
  virtual pid_t parentPid() = 0;
  virtual bool processExists(pid_t pid) = 0;                     // a signal 0 would reach it
  virtual std::optional<std::string> processPath(pid_t pid) = 0;  // executable path

  // -- File system
  // The entries of a folder; nullopt when it cannot be read.
  virtual std::optional<std::vector<std::string>> listDirectory(const std::string& path) = 0;
  virtual std::string homeDirectory() = 0;

  // -- Private symbols, looked up by name
  virtual bool libraryOpen(const std::string& path) = 0;
  virtual bool librarySymbol(const std::string& path, const std::string& symbol) = 0;
  // Whether the private window-number getter is among the images already loaded.
  virtual bool axPrivateWindowGetterPresent() = 0;

 protected:
  // The installed platform owns its facilities; nobody deletes one through this interface.
  virtual ~Processes() = default;
};

// The installed backend's processes facility.
Processes& processes();

}  // namespace orvel
