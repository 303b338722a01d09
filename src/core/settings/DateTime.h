#pragma once
// Date-times of the project file. They are wall-clock values of the local
// clock with millisecond resolution, written as ISO 8601 with a final "Z"
// although no conversion to UTC takes place (the file format has always
// been written that way), and read back without conversion.
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brn {

using TDateTime = std::chrono::local_time<std::chrono::milliseconds>;

// The zero date-time (1899-12-30 00:00), the value of "no time known".
inline constexpr TDateTime kZeroDateTime{
    std::chrono::local_days{std::chrono::year{1899} / 12 / 30}};

// The local clock now.
TDateTime nowLocal();
// The last-write time of a file on the local clock; throws
// std::runtime_error when the file cannot be examined.
TDateTime fileLastWriteLocal(const std::string& path);

// "YYYY-MM-DDTHH:MM:SS.mmmZ".
std::string dateTimeToIso8601(TDateTime t);
// Accepts "YYYY-MM-DD", optionally followed by "T" and "HH:MM", ":SS",
// a fraction, and "Z" or a numeric offset (offsets are ignored: values are
// taken without conversion). Throws std::invalid_argument otherwise.
TDateTime iso8601ToDateTime(std::string_view text);

} // namespace brn
