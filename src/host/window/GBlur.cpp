#include "window/GBlur.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace brn::host {

namespace {
constexpr int kMaxHalfWidth = 100;

// Cuts a channel sum toward zero and clamps it to 0..255. The weights sum to
// 1 only up to rounding, so a flat area of 255 sums to 254.99999...; a sum
// that close to a whole number counts as that number, or flat areas would
// lose one step per pass.
inline uint8_t clampChannel(double x) {
  if (!(x > 0.0)) return 0; // also NaN
  const double whole = std::trunc(x + 1e-7);
  if (whole >= 255.0) return 255;
  return uint8_t(whole);
}

// Convolves `count` pixels spaced `stride` bytes apart, three channels each.
void blurLine(uint8_t* first, int count, int stride, const BlurKernel& k, std::vector<uint8_t>& scratch) {
  scratch.resize(size_t(count) * 3);
  for (int j = 0; j < count; ++j) {
    double r = 0, g = 0, b = 0;
    for (int n = -k.halfWidth; n <= k.halfWidth; ++n) {
      const int at = std::clamp(j - n, 0, count - 1);
      const uint8_t* p = first + ptrdiff_t(at) * stride;
      const double w = k.at(n);
      r += w * p[0];
      g += w * p[1];
      b += w * p[2];
    }
    scratch[size_t(j) * 3] = clampChannel(r);
    scratch[size_t(j) * 3 + 1] = clampChannel(g);
    scratch[size_t(j) * 3 + 2] = clampChannel(b);
  }
  for (int j = 0; j < count; ++j) {
    uint8_t* p = first + ptrdiff_t(j) * stride;
    p[0] = scratch[size_t(j) * 3];
    p[1] = scratch[size_t(j) * 3 + 1];
    p[2] = scratch[size_t(j) * 3 + 2];
  }
}

} // namespace

BlurKernel MakeGaussianKernel(double radius) {
  std::vector<double> w(2 * kMaxHalfWidth + 1);
  double sum = 0;
  for (int j = -kMaxHalfWidth; j <= kMaxHalfWidth; ++j) {
    const double t = double(j) / radius;
    w[size_t(j + kMaxHalfWidth)] = std::exp(-t * t / 2);
    sum += w[size_t(j + kMaxHalfWidth)];
  }
  for (double& x : w) x /= sum;

  const double delta = 1.0 / 510.0;
  int k = kMaxHalfWidth;
  double dropped = 0;
  while (dropped < delta && k > 1) {
    dropped += 2 * w[size_t(k + kMaxHalfWidth)];
    --k;
  }

  BlurKernel kernel;
  kernel.halfWidth = k;
  kernel.weights.assign(w.begin() + (kMaxHalfWidth - k), w.begin() + (kMaxHalfWidth + k + 1));
  double kept = 0;
  for (double x : kernel.weights) kept += x;
  for (double& x : kernel.weights) x /= kept;
  return kernel;
}

void GBlur(QImage& image, double radius) {
  if (image.format() != QImage::Format_RGB888) throw std::runtime_error("GBlur only works for 24-bit bitmaps");
  if (image.isNull() || !(radius > 0)) return;
  const BlurKernel k = MakeGaussianKernel(radius);
  std::vector<uint8_t> scratch;
  const int w = image.width(), h = image.height();
  for (int y = 0; y < h; ++y) blurLine(image.scanLine(y), w, 3, k, scratch);
  const int stride = int(image.bytesPerLine());
  uint8_t* base = image.bits();
  for (int x = 0; x < w; ++x) blurLine(base + ptrdiff_t(x) * 3, h, stride, k, scratch);
}

QImage ShadowImage(const QSize& size, int blur, uint32_t bgr) {
  if (size.isEmpty()) return {};
  const int a = 2 * blur + 4;
  QImage work(size, QImage::Format_RGB888);
  work.fill(Qt::white);
  {
    QPainter p(&work);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // A rounded rectangle from (a, a) to (width - a, height - a), corner ellipse 10 x 10.
    p.drawRoundedRect(QRect(a, a, size.width() - 2 * a, size.height() - 2 * a), 5, 5);
  }
  GBlur(work, blur);

  const int red = int(bgr & 0xFF), green = int((bgr >> 8) & 0xFF), blue = int((bgr >> 16) & 0xFF);
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < size.height(); ++y) {
    const uchar* src = work.constScanLine(y);
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      const int r = src[3 * x], g = src[3 * x + 1], b = src[3 * x + 2];
      int alpha;
      if (r == 0 && g == 0 && b == 0) alpha = 255;
      else if (r == 255 && g == 255 && b == 255) alpha = 0;
      else alpha = 255 - (r + g + b) / 3;
      dst[x] = qRgba(red * alpha / 255, green * alpha / 255, blue * alpha / 255, alpha);
    }
  }
  return out;
}

} // namespace brn::host
