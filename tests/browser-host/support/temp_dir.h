#pragma once

#include <string>
#include <string_view>

namespace orvel::browser_host::testing {

// A fresh directory under /tmp, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// Replaces a file's contents in place (the same inode, so watches on it hold).
void write_file(const std::string& path, std::string_view contents);
std::string read_file(const std::string& path);

}  // namespace orvel::browser_host::testing
