#include "job/lines.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "job/end_process.h"
#include "job/job.h"

namespace orvel {
namespace rj = rapidjson;

namespace {
bool writeAll(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(STDOUT_FILENO, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}
}  // namespace

std::mutex& outLock() {
  static std::mutex* lock = new std::mutex;  // never freed: threads may still write while the process ends
  return *lock;
}

namespace {

// Validating the encoding keeps every line valid UTF-8 even when a string (from an app, or a lone
// surrogate escape in a request) holds bytes that are not; such an object is not written.
using ValidatingWriter = rj::Writer<rj::StringBuffer, rj::UTF8<>, rj::UTF8<>, rj::CrtAllocator, rj::kWriteValidateEncodingFlag>;

// Whether the text is ASCII that JSON writes as it stands: no control character, quote or
// backslash to escape, and no byte above 0x7f to validate. Checked in blocks of a fixed size, whose
// inner loop the compiler turns into vector instructions (a byte at a time the check alone would
// cost about half of what it saves), and which stop at the first block with such a byte.
bool writtenAsItStands(const char* text, std::size_t length) {
  auto odd = [](char byte) {
    const auto c = static_cast<unsigned char>(byte);
    return static_cast<unsigned char>((c < 0x20) | (c >= 0x80) | (c == '"') | (c == '\\'));
  };
  constexpr std::size_t kBlock = 64;
  std::size_t i = 0;
  for (; i + kBlock <= length; i += kBlock) {
    unsigned char found = 0;
    for (std::size_t j = 0; j < kBlock; ++j) found |= odd(text[i + j]);
    if (found != 0) return false;
  }
  for (; i < length; ++i) {
    if (odd(text[i]) != 0) return false;
  }
  return true;
}

// The validating writer, with strings that need neither escapes nor validation copied whole: a
// screenshot's base64 text (tens to hundreds of kilobytes) would otherwise go through both a byte
// at a time. Every other string takes RapidJSON's own path, so the text is the same either way.
// (Accept calls String on the handler's own type, so this one is used for values; keys are short
// and go the usual way.)
class LineWriter : public ValidatingWriter {
 public:
  using ValidatingWriter::ValidatingWriter;
  bool String(const Ch* text, rj::SizeType length, bool copy = false) {
    if (!writtenAsItStands(text, length)) return ValidatingWriter::String(text, length, copy);
    Prefix(rj::kStringType);
    char* out = os_->Push(length + 2);
    out[0] = '"';
    std::memcpy(out + 1, text, length);
    out[length + 1] = '"';
    return EndValue(true);
  }
};

}  // namespace

bool formatLine(const rj::Value& object, rj::StringBuffer& line) {
  LineWriter writer(line);
  if (!object.Accept(writer)) return false;
  line.Put('\n');
  return true;
}

bool writeLine(const rj::Value& object) {
  rj::StringBuffer buffer;
  if (!formatLine(object, buffer)) return false;
  bool written;
  {
    std::lock_guard<std::mutex> lock(outLock());
    written = writeAll(buffer.GetString(), buffer.GetSize());
  }
  if (!written) endProcess(0);
  return true;
}

void emitStep(int step, const std::string& via) {
  rj::Document event(rj::kObjectType);
  auto& a = event.GetAllocator();
  event.AddMember("event", "step", a);
  event.AddMember("id", static_cast<std::int64_t>(currentId()), a);
  event.AddMember("step", step, a);
  event.AddMember("via", rj::Value(via.c_str(), static_cast<rj::SizeType>(via.size()), a), a);
  writeLine(event);  // an event that cannot be written has no request waiting for it: dropped
}

void emitUserStop() {
  rj::Document event(rj::kObjectType);
  auto& a = event.GetAllocator();
  event.AddMember("event", "user-stop", a);
  event.AddMember("id", static_cast<std::int64_t>(currentId()), a);
  writeLine(event);
}

}  // namespace orvel
