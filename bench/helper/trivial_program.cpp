// The floor for the one-shot subcommands: a bare C++ program that prints one line through the
// standard library and links nothing else.
#include <iostream>

int main() {
  std::cout << "{\"tested\":false}\n";
  return 0;
}
