// Picture checks for the houseview end-to-end tests.
//   hv_pngcheck stats FILE             facts about a rendered house, as shell assignments
//   hv_pngcheck compare A B TOL MAXBAD pixels differing by more than TOL in a channel;
//                                      fails when more than MAXBAD of them
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Pixels are packed row by row from the top, three bytes each. With w = 4, at(1, 2) points to byte
// (2 * 4 + 1) * 3 = 27. at() does no range check, so x must be in 0..w-1 and y in 0..h-1.
struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* at(int x, int y) const { return &rgb[(size_t(y) * w + x) * 3]; }
};

bool load(const char* path, Image& img) {
  png_image p{};
  p.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&p, path)) {
    std::fprintf(stderr, "hv_pngcheck: %s: %s\n", path, p.message);
    return false;
  }
  // The format must be set before PNG_IMAGE_SIZE, which computes the byte count from it.
  p.format = PNG_FORMAT_RGB;
  img.w = int(p.width);
  img.h = int(p.height);
  img.rgb.resize(PNG_IMAGE_SIZE(p));
  // Row stride 0 means rows without padding, the layout at() relies on.
  if (!png_image_finish_read(&p, nullptr, img.rgb.data(), 0, nullptr)) {
    std::fprintf(stderr, "hv_pngcheck: %s: %s\n", path, p.message);
    return false;
  }
  return true;
}

// Accepts (0, 0, 128) with 2 of slack in each channel: (2, 1, 126) is background, (0, 0, 125) is
// not.
bool isBackground(const unsigned char* c) {
  return std::abs(c[0] - 0) <= 2 && std::abs(c[1] - 0) <= 2 && std::abs(c[2] - 128) <= 2;
}

int stats(const Image& img) {
  std::printf("WIDTH=%d\nHEIGHT=%d\n", img.w, img.h);
  const int cx[4] = {0, img.w - 1, 0, img.w - 1}, cy[4] = {0, 0, img.h - 1, img.h - 1};
  const char* names[4] = {"TL", "TR", "BL", "BR"};
  for (int i = 0; i < 4; ++i) {
    const unsigned char* c = img.at(cx[i], cy[i]);
    std::printf("CORNER_%s=%d,%d,%d\n", names[i], c[0], c[1], c[2]);
  }
  // The box starts inside out, so the first drawn pixel sets all four sides. A picture of pure
  // background prints right and bottom as -1.
  int left = img.w, right = -1, top = img.h, bottom = -1;
  long n1 = 0, n2 = 0, other = 0;
  int min1 = 256, max1 = -1, min2 = 256, max2 = -1;
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      const unsigned char* c = img.at(x, y);
      if (isBackground(c)) continue;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      if (y > bottom) bottom = y;
      // Log colours have no blue: kind 1 (0.8, 1, 0) is greener, kind 2 (1, 0.8, 0) redder.
      int bright = c[0] > c[1] ? c[0] : c[1];
      // (204, 255, 0) counts as kind 1 with brightness 255, (128, 102, 0) as kind 2 with 128, and
      // grey or bluish pixels as other.
      if (c[2] > 8 || c[0] == c[1]) {
        ++other;
      } else if (c[1] > c[0]) {
        ++n1;
        if (bright < min1) min1 = bright;
        if (bright > max1) max1 = bright;
      } else {
        ++n2;
        if (bright < min2) min2 = bright;
        if (bright > max2) max2 = bright;
      }
    }
  std::printf("BOX_LEFT=%d\nBOX_RIGHT=%d\nBOX_TOP=%d\nBOX_BOTTOM=%d\n", left, right, top, bottom);
  // A counted pixel has brightness 1 or more, because its two channels differ, so a printed 0
  // means the kind is absent.
  std::printf("KIND1_PIXELS=%ld\nKIND1_MIN=%d\nKIND1_MAX=%d\n", n1, n1 ? min1 : 0, n1 ? max1 : 0);
  std::printf("KIND2_PIXELS=%ld\nKIND2_MIN=%d\nKIND2_MAX=%d\n", n2, n2 ? min2 : 0, n2 ? max2 : 0);
  std::printf("OTHER_PIXELS=%ld\n", other);
  return 0;
}

// The result is the exit status: 0 for a match, 1 for a difference. main returns 2 for a bad
// command line or an unreadable file.
int compare(const Image& a, const Image& b, int tol, long maxBad) {
  // The loop below indexes both buffers with the same offset, so the sizes must agree first.
  if (a.w != b.w || a.h != b.h) {
    std::printf("size %dx%d differs from %dx%d\n", a.w, a.h, b.w, b.h);
    return 1;
  }
  long bad = 0;
  for (size_t i = 0; i < a.rgb.size(); i += 3) {
    bool differs = false;
    // A difference equal to tol passes, and a pixel counts once however many channels differ.
    for (int k = 0; k < 3; ++k) differs = differs || std::abs(a.rgb[i + k] - b.rgb[i + k]) > tol;
    bad += differs;
  }
  std::printf("%ld pixels differ by more than %d\n", bad, tol);
  return bad > maxBad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string cmd = argc > 1 ? argv[1] : "";
  Image a, b;
  if (cmd == "stats" && argc == 3) return load(argv[2], a) ? stats(a) : 2;
  if (cmd == "compare" && argc == 6)
    return load(argv[2], a) && load(argv[3], b) ? compare(a, b, std::atoi(argv[4]), std::atol(argv[5])) : 2;
  std::fprintf(stderr, "usage: hv_pngcheck stats FILE | compare A B TOL MAXBAD\n");
  return 2;
}
