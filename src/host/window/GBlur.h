#pragma once
// Separable Gaussian blur of a 24-bit picture, used to soften the shadow
// behind the browser area.
#include <QImage>

#include <cstdint>
#include <vector>

namespace brn::host {

// Kernel weights w[-k..k] stored as weights[k + j]; k = half-width after
// trimming: the tails are dropped while together they stay below 1/510 of
// the weight (one step of an 8-bit channel), then the rest is normalised.
struct BlurKernel {
  int halfWidth = 0;
  std::vector<double> weights;
  double at(int j) const { return weights[size_t(halfWidth + j)]; }
};
BlurKernel MakeGaussianKernel(double radius);

// Blurs rows, then columns; pixels outside take the nearest edge pixel; each
// channel sum is cut toward zero and clamped to 0..255. Only QImage::Format_RGB888
// is accepted: any other format throws std::runtime_error
// ("GBlur only works for 24-bit bitmaps").
void GBlur(QImage& image, double radius);

// The shadow picture for a box of the given size: a black rounded rectangle
// inset by a = 2 x blur + 4 on white, blurred, turned into premultiplied
// ARGB whose alpha is 255 - (R + G + B) / 3 (255 for pure black, 0 for pure
// white) in the shadow colour (0x00BBGGRR).
QImage ShadowImage(const QSize& size, int blur, uint32_t bgr);

} // namespace brn::host
