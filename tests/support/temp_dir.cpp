/*
 * Gives each test a fresh, uniquely named directory under the system temporary directory and
 * removes it with all its contents on destruction. Alongside it are whole-file helpers that write
 * and read bytes in binary mode.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvel::test {

TempDir::TempDir() {
  // Short, because Unix-domain socket paths made inside it have a small limit.
  std::string pattern = (std::filesystem::temp_directory_path() / "orvel-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, which is why the string's buffer is passed in.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder from " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(std::string_view name, std::string_view content) const {
  std::string path = file(name);
  writeFile(path, content);
  return path;
}

void writeFile(const std::string& path, std::string_view contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  // A file that cannot be opened yields no bytes, so the result is an empty string rather than an
  // error.
  contents << in.rdbuf();
  return contents.str();
}

}  // namespace orvel::test
