// look-picture: draws what the assistant is shown by a look, for the documentation. Reads one look
// reply line (with its screenshot) on standard input and writes a PNG of the screenshot with each
// numbered element's number in a badge at its point.
//
//   look-picture OUT.png < reply.json
//
// Exit status 0 when the picture was written, 1 otherwise (with a line on standard error).
#include <rapidjson/document.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/drawing.h"
#include "support/base64_decode.h"

namespace {

int fail(const char* what) {
  std::fprintf(stderr, "look-picture: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvel;
  if (argc != 2) return fail("usage: look-picture OUT.png < reply.json");
  std::string line((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  rapidjson::Document reply;
  reply.Parse(line.c_str());
  if (reply.HasParseError() || !reply.IsObject() || !reply.HasMember("result")) return fail("no look reply on input");
  const auto& result = reply["result"];
  if (!result.HasMember("image") || !result.HasMember("nodes")) return fail("the look has no screenshot");

  auto jpeg = test::base64Decode(result["image"]["data"].GetString());
  tjhandle handle = tjInitDecompress();
  int width = 0, height = 0, subsamp = 0, colorspace = 0;
  Bitmap shot;
  bool decoded = tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &width, &height, &subsamp, &colorspace) == 0;
  if (decoded) {
    shot = Bitmap{static_cast<std::size_t>(width), static_cast<std::size_t>(height),
                  std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    decoded = tjDecompress2(handle, jpeg.data(), jpeg.size(), shot.rgba.data(), width, 0, height, TJPF_RGBA, 0) == 0;
  }
  tjDestroy(handle);
  if (!decoded) return fail("the screenshot does not decode");

  auto canvas = newCanvas(shot.width, shot.height);
  if (!canvas) return fail("no drawing module");
  canvas->drawImage(shot, Rect{0, 0, double(width), double(height)}, ImageFilter::Nearest, 1);
  const Rgba badge{0.85, 0.1, 0.35, 0.92};
  const Rgba white{1, 1, 1, 1};
  for (const auto& node : result["nodes"].GetArray()) {
    if (!node.HasMember("n") || !node.HasMember("at")) continue;
    TextLayout label;
    label.text = std::to_string(node["n"].GetInt());
    label.points = 13;
    label.bold = true;
    Size size = canvas->textSize(label);
    double x = node["at"][0].GetDouble(), y = node["at"][1].GetDouble();
    double w = std::max(size.width + 8, size.height + 2);
    Rect box{x - w / 2, y - (size.height + 2) / 2, w, size.height + 2};
    canvas->fill(Shape::roundedRectangle(box, box.height / 2), Paint::solid(badge));
    canvas->drawText(label, Point{x - size.width / 2, box.y + 1}, white);
  }
  auto png = drawing()->encodePng(canvas->bitmap(), 64u << 20);
  if (!png) return fail("the picture does not encode");
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  return out ? 0 : fail("the picture cannot be written");
}
