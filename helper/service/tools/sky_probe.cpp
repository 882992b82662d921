// sky-probe: prints which private window-server facilities this Mac offers, as one JSON line.
#include <cstdio>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "service/cli.h"
#include "service/status.h"

namespace orvel {

int toolSkyProbe(const Arguments&) {
  rapidjson::Document doc;
  rapidjson::Value probe = skyProbeJson(doc.GetAllocator());
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  probe.Accept(writer);
  std::printf("%s\n", buffer.GetString());
  return 0;
}

}  // namespace orvel
