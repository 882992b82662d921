// Loads the helper's shared libraries, does nothing of substance, prints one line.
#include <uriparser/Uri.h>

#include <cstdio>
#include <string>

int main(int argc, char**) {
  UriUriA uri;
  const char* error = nullptr;
  std::string text = argc > 5 ? "https://example.com/" : "x";
  if (uriParseSingleUriA(&uri, text.c_str(), &error) == URI_SUCCESS) uriFreeUriMembersA(&uri);
  std::puts("{\"tested\":false}");
  return 0;
}
