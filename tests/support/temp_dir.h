// A temporary folder for one test, removed with everything in it when the object goes, and small
// whole-file reads and writes.
//
// Thread: any. Blocking: file system calls only. Ownership: the object owns the folder.
#pragma once

#include <string>
#include <string_view>

namespace orvel::test {

class TempDir {
 public:
  TempDir();  // throws when no folder can be made
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
  // Writes `content` to the file `name` in the folder and returns the file's path.
  std::string write(std::string_view name, std::string_view content) const;

 private:
  std::string path_;
};

// Replaces a file's contents in place (the same inode, so watches on it hold); throws on failure.
void writeFile(const std::string& path, std::string_view contents);
// The file's contents; empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace orvel::test
