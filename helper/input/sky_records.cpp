#include "input/sky_records.h"

namespace orvel {

std::array<std::uint8_t, 248> skyRecordBytes(SkyRecord kind, std::uint32_t window) {
  std::array<std::uint8_t, 248> r{};
  bool button = kind == SkyRecord::Press || kind == SkyRecord::Release;
  r[4] = 248;  // the record's own size
  // Type 13 is an application-kit-defined event, 1 and 2 a left-button press and release.
  r[8] = kind == SkyRecord::Press ? 1 : kind == SkyRecord::Release ? 2 : 13;
  if (button) {
    for (int i = 32; i <= 47; ++i) r[i] = 0xFF;
    r[58] = 16;
  }
  for (int i = 0; i < 4; ++i) r[60 + i] = static_cast<std::uint8_t>(window >> (8 * i));
  // The application-kit subtype: application activated (1) or deactivated (2).
  r[138] = kind == SkyRecord::Activate ? 1 : kind == SkyRecord::Deactivate ? 2 : 0;
  return r;
}

bool skyProcess(pid_t pid, ProcessSerialNumber& out) { return skyLight().getProcessForPID(pid, out) == 0; }

bool skyPostRecord(const ProcessSerialNumber& psn, SkyRecord kind, std::uint32_t window) {
  auto bytes = skyRecordBytes(kind, window);
  return skyLight().slpsPostEventRecordTo(psn, bytes.data()) == 0;
}

}  // namespace orvel
