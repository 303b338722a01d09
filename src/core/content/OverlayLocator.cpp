/*
 * Works out from an executable's own headers where its image ends, and takes all bytes after that
 * point as the overlay. FindAppendedZip opens and measures the file, chooses the ELF or PE rules
 * and compares the end with the file size; ExtractAppendedZipToStream calls it and then reads the
 * range through a second opening. A refused format or a missing overlay returns false with a log
 * line, while failed reads and headers pointing past the end throw. The overlay's first bytes are
 * only logged, so its format is left to whoever reads it.
 */
#include "content/OverlayLocator.h"

#include "common/DebugLog.h"
#include "content/ExecutableImage.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace brn {
namespace {

constexpr std::string_view kTag = "ExtractAppendedZipToStream: ";
constexpr size_t kChunk = 1048576;
constexpr const char* kPastTheEnd = "The executable is damaged: its headers point past the end of the file";

void log(const std::string& s) { debuglog::write(std::string(kTag) + s); }

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Reads a byte range of a file of `fileSize` bytes. The range is checked
// against the size first, so a header field never decides how much is
// allocated.
std::string readAt(FILE* f, uint64_t fileSize, uint64_t off, uint64_t len) {
  // Written as a subtraction because off + len could wrap; the first test keeps the subtraction
  // from going below zero. With 100 bytes, offset 96 and length 8, 8 > 4 throws.
  if (off > fileSize || len > fileSize - off)
    throw std::runtime_error(kPastTheEnd);
  std::string out(len, '\0');
  if (fseeko(f, off_t(off), SEEK_SET) != 0 || std::fread(out.data(), 1, len, f) != len)
    throw std::runtime_error("Stream read error");
  return out;
}

// Copies the bytes because the offset may be unaligned. The value comes out in the processor's own
// order, which fits these fields on a little-endian machine. The caller makes sure that b holds
// enough bytes.
template <typename T>
T le(const std::string& b, size_t off) {
  T v;
  std::memcpy(&v, b.data() + off, sizeof(T));
  return v;
}

// The PE rules: the end of the image is the largest PointerToRawData +
// SizeOfRawData of the section table. Returns false after a refusal line.
bool peImageEnd(FILE* f, uint64_t fileSize, const std::string& dos, uint64_t& end) {
  // The file starts with "M" (4D) and "Z" (5A), which read as a little-endian number is 0x5A4D.
  if (le<uint16_t>(dos, 0) != 0x5A4D) {
    log("Invalid DOS signature");
    return false;
  }
  // The last four bytes of the 64-byte DOS header, so the caller must pass all 64. Read as signed
  // so that a negative offset is refused before the cast.
  const int32_t lfanew = le<int32_t>(dos, 60);
  if (lfanew < 0 || readAt(f, fileSize, uint64_t(lfanew), 4) != std::string("PE\0\0", 4)) {
    log("Invalid PE signature");
    return false;
  }
  std::string fileHeader = readAt(f, fileSize, uint64_t(lfanew) + 4, 20);
  const uint16_t sections = le<uint16_t>(fileHeader, 2);
  const uint16_t optionalSize = le<uint16_t>(fileHeader, 16);
  log("FileHeader.SizeOfOptionalHeader: " + std::to_string(optionalSize));
  log("Number of sections: " + std::to_string(sections));
  // The section table follows the signature, the file header and the optional header: with lfanew
  // 128 and an optional header of 240, it starts at 392.
  uint64_t pos = uint64_t(lfanew) + 4 + 20 + optionalSize;
  uint32_t last = 0;
  for (uint16_t i = 0; i < sections; ++i) {
    std::string h = readAt(f, fileSize, pos + uint64_t(i) * 40, 40);
    // Both fields are 32-bit: their sum wraps as the format's arithmetic does.
    uint32_t sectionEnd = le<uint32_t>(h, 20) + le<uint32_t>(h, 16);
    // The largest end is kept because table order need not be file order. A section at 0x400 with
    // 0x200 bytes ends at 0x600.
    last = std::max(last, sectionEnd);
  }
  end = last;
  return true;
}

} // namespace

bool FindAppendedZip(const std::string& exePath, OverlayRange& range) {
  range = {};
  log("Checking file: " + exePath);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(exePath, ec)) {
    log("File does not exist");
    return false;
  }
  File f(std::fopen(exePath.c_str(), "rb"));
  if (!f) throw std::runtime_error("Cannot open file: " + exePath);
  if (fseeko(f.get(), 0, SEEK_END) != 0) throw std::runtime_error("Stream read error");
  const off_t tell = ftello(f.get());
  if (tell < 0) throw std::runtime_error("Stream read error");
  const uint64_t size = uint64_t(tell);
  log("File size: " + std::to_string(size));

  const auto read = [&](uint64_t off, uint64_t len) { return readAt(f.get(), size, off, len); };
  std::string head = read(0, std::min<uint64_t>(64, size));
  uint64_t end = 0;
  // The literal is split because "E" is a hex digit and would otherwise become part of the \x
  // escape.
  if (head.size() >= 4 && head.compare(0, 4, "\x7F" "ELF") == 0) {
    if (head.size() < 6) throw std::runtime_error(kPastTheEnd);
    // The class and byte order decide how every later field is read.
    const int elfClass = static_cast<unsigned char>(head[4]);
    const int elfData = static_cast<unsigned char>(head[5]);
    if (elfClass != 1 && elfClass != 2) {
      log("Unsupported ELF class: " + std::to_string(elfClass));
      return false;
    }
    if (elfData != 1) {
      log("Unsupported ELF byte order: " + std::to_string(elfData));
      return false;
    }
    // Gets the checked reader, so ELF header offsets are held to the file size as well.
    end = image::elfImageEnd(read);
  } else {
    if (head.size() < 64) throw std::runtime_error("Stream read error");
    if (!peImageEnd(f.get(), size, head, end)) return false;
  }
  log("Last section ends at: " + std::to_string(end));
  // Printed as the signed difference, without computing one that overflows.
  log("Overlay size: " + (end <= size ? std::to_string(size - end) : "-" + std::to_string(end - size)));
  if (end >= size) {
    log("No overlay data found");
    return false;
  }
  const std::string first = read(end, std::min<uint64_t>(4, size - end));
  std::string hex;
  for (size_t i = 0; i < first.size(); ++i) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(first[i]));
    if (i) hex += ' ';
    hex += buf;
  }
  log("First 4 bytes of overlay: " + hex);
  // With a file of 1000 bytes and an image end of 900, the range is offset 900, size 100.
  range.offset = end;
  range.size = size - end;
  return true;
}

bool ExtractAppendedZipToStream(const std::string& exePath, std::optional<std::string>& output) {
  output.reset();
  OverlayRange range;
  if (!FindAppendedZip(exePath, range)) return false;
  File f(std::fopen(exePath.c_str(), "rb"));
  if (!f) throw std::runtime_error("Cannot open file: " + exePath);
  std::string data(size_t(range.size), '\0');
  if (fseeko(f.get(), off_t(range.offset), SEEK_SET) != 0) throw std::runtime_error("Stream read error");
  // fread may return less than asked, so the loop goes on from what has arrived. A read of nothing
  // throws, and output is set only after the loop, so it never holds a partial overlay.
  for (size_t done = 0; done < data.size();) {
    size_t n = std::fread(data.data() + done, 1, std::min(kChunk, data.size() - done), f.get());
    if (n == 0) throw std::runtime_error("Stream read error");
    done += n;
  }
  output = std::move(data);
  log("Successfully extracted overlay to memory stream");
  return true;
}

} // namespace brn
