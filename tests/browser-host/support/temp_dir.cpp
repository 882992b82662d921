/*
 * Creates a unique directory under /tmp with mkdtemp and removes its whole tree on destruction.
 * write_file truncates and rewrites a file in binary mode and throws if the stream fails.
 * read_file returns the file's full contents.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvel::browser_host::testing {

TempDir::TempDir() {
  std::string pattern = "/tmp/orvel-bh-XXXXXX";
  // mkdtemp fills the XXXXXX in place, so the pattern string itself becomes the path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps remove_all from throwing inside a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::string& path, std::string_view contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

}  // namespace orvel::browser_host::testing
