/*
 * Holds one descriptor number for the whole process. TakeDevelopmentPlace sets it from the
 * environment, and reading or keeping a place does nothing while it is still -1, so the take has
 * to come first.
 */
#include "dev/DevelopmentWindowPlace.h"

#include "content/DevelopmentPlace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace brn::host {

namespace {

int& PlaceDescriptor() {
  static int fd = -1;
  return fd;
}

// A descriptor number as the packer writes it: decimal digits, above the
// standard streams.
int DescriptorFrom(const char* value) {
  if (!value || !*value) return -1;
  long n = 0;
  for (const char* p = value; *p; ++p) {
    // The bound is tested before the multiplication: n is at most 100000000 here, so the result is
    // at most 1000000009 and fits an int.
    if (*p < '0' || *p > '9' || n > 100000000) return -1;
    n = n * 10 + (*p - '0');
  }
  return n >= 3 ? int(n) : -1;
}

} // namespace

void TakeDevelopmentPlace(bool accepted) {
  // Parsed before the variable is removed, because the text getenv returns may not outlive
  // unsetenv.
  const int fd = DescriptorFrom(std::getenv(dev::kPlaceDescriptorVariable));
  ::unsetenv(dev::kPlaceDescriptorVariable);
  if (!accepted || fd < 0) return;
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags < 0) return; // not open
  ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  PlaceDescriptor() = fd;
}

std::optional<QRect> PreviousDevelopmentPlace() {
  if (PlaceDescriptor() < 0) return std::nullopt;
  const std::optional<dev::WindowPlace> place = dev::readPlace(PlaceDescriptor());
  if (!place) return std::nullopt;
  return QRect(place->x, place->y, place->width, place->height);
}

void KeepDevelopmentPlace(const QRect& outer) {
  if (PlaceDescriptor() < 0 || !outer.isValid()) return;
  dev::writePlace(PlaceDescriptor(), {outer.x(), outer.y(), outer.width(), outer.height()});
}

} // namespace brn::host
