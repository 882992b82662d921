/*
 * Scales part of a drawable inside the X server with RENDER. The constructor maps each visual
 * whose pixels are 32-bit blue, green, red to its picture format. start() queues a chain of
 * checked requests that repeatedly halves the image and then draws the final size into a result
 * pixmap. Nothing waits on the server there: the cookies and the created pictures and pixmaps
 * travel in the Rendering. finish(), called after the caller has read the result, checks every
 * cookie and frees everything.
 */
#include "platform/linux/x_render_scaler.h"

#include <bit>
#include <cstdlib>

#include "platform/linux/x_reply.h"

namespace orvel::linux_desktop {
namespace {

// Sent with its length and no terminator: sizeof - 1 is 8.
constexpr char kBilinear[] = "bilinear";

// RENDER's fixed-point numbers: 16.16.
xcb_render_fixed_t fixed(double value) { return static_cast<xcb_render_fixed_t>(value * 65536.0); }

// Source point = this matrix × destination point: `scaleX` source pixels per destination pixel,
// starting at the source's (x, y).
xcb_render_transform_t scaling(double scaleX, double scaleY, double x, double y) {
  // The other entries stay zero, so destination (dx, dy) samples source (scaleX·dx + x, scaleY·dy
  // + y); with scaleX 2 and x 100, column 10 maps to column 120.
  xcb_render_transform_t t{};
  t.matrix11 = fixed(scaleX);
  t.matrix13 = fixed(x);
  t.matrix22 = fixed(scaleY);
  t.matrix23 = fixed(y);
  t.matrix33 = fixed(1);
  return t;
}

// Blue, green and red as the first three bytes in memory of a 32-bit pixel (little-endian: shift 0
// is the first byte), as the image reader expects the server's pixels.
bool isServerLayout(const xcb_render_pictforminfo_t& f) {
  const xcb_render_directformat_t& d = f.direct;
  // Alpha must be absent or the top byte; any other arrangement would not match the bytes
  // bgrxToRgba swaps.
  return f.type == XCB_RENDER_PICT_TYPE_DIRECT && (f.depth == 24 || f.depth == 32) && d.blue_shift == 0 &&
         d.blue_mask == 0xff && d.green_shift == 8 && d.green_mask == 0xff && d.red_shift == 16 &&
         d.red_mask == 0xff && (d.alpha_mask == 0 || (d.alpha_shift == 24 && d.alpha_mask == 0xff));
}

}  // namespace

XRenderScaler::XRenderScaler(xcb_connection_t* connection, const xcb_screen_t& screen)
    : connection_(connection), root_(screen.root) {
  const xcb_query_extension_reply_t* render = xcb_get_extension_data(connection, &xcb_render_id);
  // The shifts are checked as byte positions in memory, which holds only on a little-endian host.
  if (!render || !render->present || std::endian::native != std::endian::little) return;
  // Transforms and filters came with 0.6, the pad repeat with 0.10.
  auto version = takeReply(connection, xcb_render_query_version_reply, xcb_render_query_version(connection, 0, 11));
  // Asks for 0.11 and accepts 0.10 or any 1.x; a missing reply also stops here, leaving usable_
  // false.
  if (!version || (version->major_version == 0 && version->minor_version < 10)) return;
  auto formats = takeReply(connection, xcb_render_query_pict_formats_reply, xcb_render_query_pict_formats(connection));
  if (!formats) return;
  std::unordered_map<xcb_render_pictformat_t, Format> usableFormats;
  const xcb_render_pictforminfo_t* info = xcb_render_query_pict_formats_formats(formats.get());
  for (int i = 0; i < xcb_render_query_pict_formats_formats_length(formats.get()); ++i) {
    if (isServerLayout(info[i])) usableFormats.emplace(info[i].id, Format{info[i].id, info[i].depth});
  }
  for (auto screens = xcb_render_query_pict_formats_screens_iterator(formats.get()); screens.rem;
       xcb_render_pictscreen_next(&screens)) {
    for (auto depths = xcb_render_pictscreen_depths_iterator(screens.data); depths.rem;
         xcb_render_pictdepth_next(&depths)) {
      for (auto visuals = xcb_render_pictdepth_visuals_iterator(depths.data); visuals.rem;
           xcb_render_pictvisual_next(&visuals)) {
        auto format = usableFormats.find(visuals.data->format);
        // Visuals whose format is not in that layout stay out of the map, so start() refuses them.
        if (format != usableFormats.end()) visualFormats_.emplace(visuals.data->visual, format->second);
      }
    }
  }
  // Only the root visual decides usable_; start() still checks each other window's visual.
  usable_ = visualFormats_.count(screen.root_visual) > 0;
}

std::optional<XRenderScaler::Rendering> XRenderScaler::start(xcb_drawable_t drawable, xcb_visualid_t visual,
                                                             bool isWindow, PixelArea area, std::uint16_t width,
                                                             std::uint16_t height) {
  auto found = visualFormats_.find(visual);
  if (!usable_ || found == visualFormats_.end() || area.width == 0 || area.height == 0 || width == 0 ||
      height == 0) {
    return std::nullopt;
  }
  const Format format = found->second;
  xcb_connection_t* c = connection_;
  Rendering r;
  // The source: a window is read with its children's pixels, as the screen shows them.
  xcb_render_picture_t source = xcb_generate_id(c);
  // The values go in mask-bit order, repeat first; without the subwindow-mode bit, only the first
  // is read.
  const std::uint32_t sourceValues[] = {XCB_RENDER_REPEAT_PAD, XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS};
  std::uint32_t sourceMask = XCB_RENDER_CP_REPEAT;
  if (isWindow) sourceMask |= XCB_RENDER_CP_SUBWINDOW_MODE;
  r.requests.push_back(xcb_render_create_picture_checked(c, source, drawable, format.id, sourceMask, sourceValues));
  r.pictures.push_back(source);
  double fromX = area.x, fromY = area.y;
  std::uint16_t fromWidth = area.width, fromHeight = area.height;

  for (;;) {
    // Each side halves independently. Scaling 1920 x 1080 to 300 x 200 gives 960 x 540, then 480 x
    // 270, then a last pass with scales 1.6 and 1.35.
    const bool halveX = fromWidth >= 2 * width, halveY = fromHeight >= 2 * height;
    const bool last = !halveX && !halveY;
    // Odd sizes round down: 1001 becomes 500, a scale of 2.002.
    const std::uint16_t toWidth = halveX ? static_cast<std::uint16_t>(fromWidth / 2) : width;
    const std::uint16_t toHeight = halveY ? static_cast<std::uint16_t>(fromHeight / 2) : height;
    // Each step draws into a pixmap of the source's format, the last one into the result.
    xcb_pixmap_t pixmap = xcb_generate_id(c);
    // The root only names the screen; the pixmap takes the format's depth.
    r.requests.push_back(xcb_create_pixmap_checked(c, format.depth, pixmap, root_, toWidth, toHeight));
    r.pixmaps.push_back(pixmap);
    xcb_render_picture_t target = xcb_generate_id(c);
    const std::uint32_t targetValues[] = {XCB_RENDER_REPEAT_PAD};
    r.requests.push_back(
        xcb_render_create_picture_checked(c, target, pixmap, format.id, XCB_RENDER_CP_REPEAT, targetValues));
    r.pictures.push_back(target);
    const double scaleX = static_cast<double>(fromWidth) / toWidth;
    const double scaleY = static_cast<double>(fromHeight) / toHeight;
    r.requests.push_back(
        xcb_render_set_picture_transform_checked(c, source, scaling(scaleX, scaleY, fromX, fromY)));
    r.requests.push_back(
        xcb_render_set_picture_filter_checked(c, source, sizeof kBilinear - 1, kBilinear, 0, nullptr));
    // SRC replaces the target's pixels instead of blending over the new pixmap's undefined
    // contents.
    r.requests.push_back(xcb_render_composite_checked(c, XCB_RENDER_PICT_OP_SRC, source, XCB_NONE, target, 0, 0, 0,
                                                      0, 0, 0, toWidth, toHeight));
    if (last) {
      r.result = pixmap;
      return r;
    }
    source = target;
    // Later steps read the whole intermediate pixmap from its origin.
    fromX = fromY = 0;
    fromWidth = toWidth;
    fromHeight = toHeight;
  }
}

bool XRenderScaler::finish(Rendering& r) {
  bool accepted = true;
  for (xcb_void_cookie_t cookie : r.requests) {
    // Every cookie is checked even after a failure, so each error is collected and freed.
    xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
    // Once false, it stays false.
    accepted = accepted && !error;
    std::free(error);
  }
  for (xcb_render_picture_t picture : r.pictures) xcb_render_free_picture(connection_, picture);
  for (xcb_pixmap_t pixmap : r.pixmaps) xcb_free_pixmap(connection_, pixmap);
  // Cleared so that a second finish frees nothing and returns true.
  r = Rendering{};
  return accepted;
}

}  // namespace orvel::linux_desktop
