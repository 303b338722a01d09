/*
 * Stores a window rectangle as one line of text at the start of an open file and reads it back.
 * Reads and writes use explicit offsets, so the descriptor's shared file position neither matters
 * nor moves.
 */
#include "content/DevelopmentPlace.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace brn::dev {

std::string encodePlace(const WindowPlace& p) {
  return std::to_string(p.x) + ' ' + std::to_string(p.y) + ' ' + std::to_string(p.width) + ' ' +
         std::to_string(p.height) + '\n';
}

std::optional<WindowPlace> decodePlace(std::string_view text) {
  int values[4];
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int& value : values) {
    while (at < end && *at == ' ') ++at;
    const auto [next, error] = std::from_chars(at, end, value);
    if (error != std::errc() || next == at) return std::nullopt;
    at = next;
  }
  if (at < end && *at == '\n') ++at;
  // Trailing text and a width or height of zero or less are refused; x and y may be negative.
  if (at != end || values[2] <= 0 || values[3] <= 0) return std::nullopt;
  return WindowPlace{values[0], values[1], values[2], values[3]};
}

std::optional<WindowPlace> readPlace(int fd) {
  char buffer[128];
  ssize_t n;
  do n = ::pread(fd, buffer, sizeof buffer, 0);
  while (n < 0 && errno == EINTR);
  if (n <= 0) return std::nullopt;
  return decodePlace(std::string_view(buffer, size_t(n)));
}

bool writePlace(int fd, const WindowPlace& place) {
  const std::string text = encodePlace(place);
  ssize_t n;
  do n = ::pwrite(fd, text.data(), text.size(), 0);
  while (n < 0 && errno == EINTR);
  // Cuts off what a longer earlier line left behind: 12 bytes written over 17 would leave five,
  // and decodePlace would refuse the text.
  return n == ssize_t(text.size()) && ::ftruncate(fd, off_t(text.size())) == 0;
}

} // namespace brn::dev
