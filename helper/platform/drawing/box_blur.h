// A soft blur of an 8-bit alpha image, for shadows.
//
// Contract: pure, any thread; works in place on the caller's pixels.
#pragma once

namespace orvel::pictures {

// Three passes of a box blur of `radius` pixels along the rows and then along the columns of an
// alpha image of width × height pixels whose rows are `stride` bytes apart: close to a Gaussian
// of that spread.
void boxBlur(unsigned char* alpha, int width, int height, int stride, int radius);

}  // namespace orvel::pictures
