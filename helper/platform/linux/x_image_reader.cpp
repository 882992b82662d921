/*
 * Reads a rectangle of a window or pixmap as RGBA. The constructor decides once whether the
 * server's pixel layout is the one bgrxToRgba converts and whether MIT-SHM answers. read() then
 * tries the shared segment and falls back to a plain GetImage reply. The segment is created lazily
 * by ensureSegment, reused while it is large enough and replaced by a bigger one otherwise; any
 * refusal turns shared memory off for the reader's lifetime. Both paths end in bgrxToRgba, which
 * swaps red and blue and sets alpha.
 */
#include "platform/linux/x_image_reader.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/linux/x_reply.h"

namespace orvel::linux_desktop {
namespace {

// Every bit plane, so GetImage returns whole pixel values.
constexpr std::uint32_t kAllPlanes = ~0u;

// Only the first format listed for the depth is consulted; a depth with no format gives false.
bool hasThirtyTwoBitPixels(const xcb_setup_t* setup, std::uint8_t depth) {
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
    if (it.data->depth == depth) return it.data->bits_per_pixel == 32;
  }
  return false;
}

// nullptr when the root visual is in no allowed depth, which makes usable_ false.
const xcb_visualtype_t* rootVisual(const xcb_screen_t& screen) {
  for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem; xcb_depth_next(&depths)) {
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
      if (visuals.data->visual_id == screen.root_visual) return visuals.data;
    }
  }
  return nullptr;
}

// The conversion of `count` pixels, in blocks of a fixed size so that the compiler turns each
// block into a few vector instructions.
inline std::uint32_t swapRedBlue(std::uint32_t bgrx) {
  // Keeps green, moves red down and blue up, and forces alpha: 0x00112233 (bytes 33 22 11 00, blue
  // 0x33) becomes 0xff332211, whose bytes 11 22 33 ff are in RGBA order.
  return (bgrx & 0x0000ff00u) | ((bgrx >> 16) & 0xffu) | ((bgrx & 0xffu) << 16) | 0xff000000u;
}

}  // namespace

void bgrxToRgba(const std::uint8_t* from, std::uint8_t* to, std::size_t pixels) {
  constexpr std::size_t kBlock = 16;
  std::uint32_t block[kBlock];
  std::size_t i = 0;
  // memcpy makes no alignment assumption on either buffer; 40 pixels run as two blocks of 16, then
  // 8 single pixels in the tail loop.
  for (; i + kBlock <= pixels; i += kBlock) {
    std::memcpy(block, from + i * 4, sizeof block);
    for (std::size_t k = 0; k < kBlock; ++k) block[k] = swapRedBlue(block[k]);
    std::memcpy(to + i * 4, block, sizeof block);
  }
  for (; i < pixels; ++i) {
    std::uint32_t pixel;
    std::memcpy(&pixel, from + i * 4, 4);
    pixel = swapRedBlue(pixel);
    std::memcpy(to + i * 4, &pixel, 4);
  }
}

XImageReader::XImageReader(xcb_connection_t* connection, const xcb_screen_t& screen) : connection_(connection) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const xcb_visualtype_t* visual = rootVisual(screen);
  // Every condition must hold: the swap in bgrxToRgba assumes that both this process and the
  // server store pixels little-endian, four bytes each, with red, green and blue in the usual
  // masks.
  usable_ = std::endian::native == std::endian::little && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST &&
            hasThirtyTwoBitPixels(setup, screen.root_depth) && visual &&
            visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR && visual->red_mask == 0xff0000u &&
            visual->green_mask == 0x00ff00u && visual->blue_mask == 0x0000ffu;
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
  if (shm && shm->present) {
    // The version query confirms that the extension answers; only then does ensureSegment try
    // shared memory.
    shmOffered_ = takeReply(connection, xcb_shm_query_version_reply, xcb_shm_query_version(connection)) != nullptr;
  }
}

XImageReader::~XImageReader() { dropSegment(); }

void XImageReader::dropSegment() {
  // The server side is detached before our mapping goes; zeroing the fields lets ensureSegment and
  // the destructor call this again harmlessly.
  if (segment_) xcb_shm_detach(connection_, segment_);
  if (memory_) shmdt(memory_);
  segment_ = 0;
  memory_ = nullptr;
  capacity_ = 0;
}

bool XImageReader::ensureSegment(std::size_t bytes) {
  if (!shmOffered_) return false;
  // Segments only grow: a smaller image reuses the larger one, written from offset 0.
  if (capacity_ >= bytes) return true;
  dropSegment();
  int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) {
    // The failure is permanent: every later read goes straight to readPlain.
    shmOffered_ = false;
    return false;
  }
  void* memory = shmat(id, nullptr, 0);
  std::uint32_t segment = xcb_generate_id(connection_);
  bool attached = false;
  if (memory != reinterpret_cast<void*>(-1)) {
    // The request is checked and waited for, so an attach the server refuses is known before any
    // image is requested into the segment.
    xcb_generic_error_t* error = xcb_request_check(connection_, xcb_shm_attach_checked(connection_, segment, id, 0));
    attached = error == nullptr;
    std::free(error);
  }
  // Marked for removal now that both sides hold it: it goes when the last of them detaches, even
  // if this process dies.
  shmctl(id, IPC_RMID, nullptr);
  if (!attached) {
    // A server on another machine, or one that may not map our memory: plain replies from now on.
    if (memory != reinterpret_cast<void*>(-1)) shmdt(memory);
    shmOffered_ = false;
    return false;
  }
  segment_ = segment;
  memory_ = memory;
  capacity_ = bytes;
  return true;
}

std::optional<Bitmap> XImageReader::read(xcb_drawable_t drawable, std::int16_t x, std::int16_t y,
                                         std::uint16_t width, std::uint16_t height) {
  if (!usable_ || width == 0 || height == 0) return std::nullopt;
  // 1920 x 1080 asks for 8294400 bytes; the size_t cast keeps the product from overflowing int.
  if (ensureSegment(std::size_t{width} * height * 4)) {
    // A failed shared read, such as one for a window that is gone, still gets one plain attempt.
    if (auto image = readShared(drawable, x, y, width, height)) return image;
  }
  return readPlain(drawable, x, y, width, height);
}

std::optional<Bitmap> XImageReader::readShared(xcb_drawable_t drawable, std::int16_t x, std::int16_t y,
                                               std::uint16_t width, std::uint16_t height) {
  const std::size_t pixels = std::size_t{width} * height;
  auto reply = takeReply(connection_, xcb_shm_get_image_reply,
                         xcb_shm_get_image(connection_, drawable, x, y, width, height, kAllPlanes,
                                           XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0));
  // The reply's size is compared with width x height x 4 before the segment is read, so a shorter
  // answer is never converted.
  if (!reply || reply->size < pixels * 4) return std::nullopt;
  Bitmap image;
  image.width = width;
  image.height = height;
  image.rgba.resize(pixels * 4);
  bgrxToRgba(static_cast<const std::uint8_t*>(memory_), image.rgba.data(), pixels);
  return image;
}

std::optional<Bitmap> XImageReader::readPlain(xcb_drawable_t drawable, std::int16_t x, std::int16_t y,
                                              std::uint16_t width, std::uint16_t height) {
  const std::size_t pixels = std::size_t{width} * height;
  auto reply = takeReply(connection_, xcb_get_image_reply,
                         xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, x, y, width, height,
                                       kAllPlanes));
  // The same length check applies to the plain reply, whose pixels travel inside the reply itself.
  if (!reply || static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) < pixels * 4) return std::nullopt;
  Bitmap image;
  image.width = width;
  image.height = height;
  image.rgba.resize(pixels * 4);
  bgrxToRgba(xcb_get_image_data(reply.get()), image.rgba.data(), pixels);
  return image;
}

}  // namespace orvel::linux_desktop
