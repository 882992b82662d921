// sky-probe: prints which private window-server facilities this Mac offers, as one JSON line.
#include "service/cli.h"
#include "service/status.h"
#include "service/tools/tool_values.h"

namespace orvel {

int toolSkyProbe(const Arguments&) {
  rapidjson::Document doc;
  rapidjson::Value probe = skyProbeJson(doc.GetAllocator());
  printJsonLine(probe);  // booleans only: always written
  return 0;
}

}  // namespace orvel
