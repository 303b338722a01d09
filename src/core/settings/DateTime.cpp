/*
 * Reads the clock and file times as local wall-clock values and converts such values to and from
 * ISO 8601 text. Both time sources go through one conversion from system time to local fields. The
 * parser walks the text with a shared position that two small helpers advance, and it must end
 * exactly at the end of the text.
 */
#include "settings/DateTime.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace brn {
namespace {

using namespace std::chrono;

// The local fields are reassembled into a time that carries no zone. tm_year counts from 1900 and
// tm_mon from 0, hence the two corrections; nanoseconds are cut, not rounded, to milliseconds.
TDateTime fromTimespec(const timespec& ts) {
  std::tm tm{};
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &tm);
  const local_days day{year{tm.tm_year + 1900} / (tm.tm_mon + 1) / tm.tm_mday};
  return TDateTime{day + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec} +
                   milliseconds{ts.tv_nsec / 1000000}};
}

// Reads exactly `count` decimal digits at `pos`.
bool digits(std::string_view s, size_t& pos, size_t count, int& out) {
  if (pos + count > s.size()) return false;
  int v = 0;
  for (size_t i = 0; i < count; ++i) {
    const char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  // Both outputs change only after all the digits have been checked, so a failed call leaves the
  // position where it was.
  out = v;
  pos += count;
  return true;
}

// Consumes the character only on a match, which lets callers chain alternatives with ||.
bool expect(std::string_view s, size_t& pos, char c) {
  if (pos < s.size() && s[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

} // namespace

TDateTime nowLocal() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return fromTimespec(ts);
}

TDateTime fileLastWriteLocal(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0)
    throw std::runtime_error("Cannot read file time: " + path + ": " + std::strerror(errno));
  return fromTimespec(st.st_mtim);
}

std::string dateTimeToIso8601(TDateTime t) {
  // Rounding down, not towards zero, keeps the time of day non-negative before 1970: 18 hours
  // before the epoch becomes 1969-12-31 and 06:00.
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<milliseconds> tod{t - day};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(ymd.year()),
                unsigned(ymd.month()), unsigned(ymd.day()), int(tod.hours().count()),
                int(tod.minutes().count()), int(tod.seconds().count()),
                int(tod.subseconds().count()));
  return buf;
}

TDateTime iso8601ToDateTime(std::string_view s) {
  // Always throws; the return type only lets callers write "return fail()" in a function that
  // returns a value.
  const auto fail = [&]() -> TDateTime {
    throw std::invalid_argument("'" + std::string(s) + "' is not a valid ISO 8601 date-time");
  };
  size_t pos = 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
  if (!digits(s, pos, 4, y) || !expect(s, pos, '-') || !digits(s, pos, 2, mo) ||
      !expect(s, pos, '-') || !digits(s, pos, 2, d))
    return fail();
  const year_month_day ymd{year{y} / mo / d};
  // Rejects days that the calendar lacks, such as 2023-02-30.
  if (!ymd.ok()) return fail();
  if (expect(s, pos, 'T') || expect(s, pos, 't') || expect(s, pos, ' ')) {
    if (!digits(s, pos, 2, h) || !expect(s, pos, ':') || !digits(s, pos, 2, mi)) return fail();
    if (expect(s, pos, ':')) {
      if (!digits(s, pos, 2, sec)) return fail();
      if (expect(s, pos, '.') || expect(s, pos, ',')) {
        // Up to millisecond precision; further digits are dropped.
        size_t n = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
          if (n < 3) ms = ms * 10 + (s[pos] - '0');
          ++n;
          ++pos;
        }
        if (n == 0) return fail();
        // Short fractions are scaled up to milliseconds: ".5" reads as 5 with n = 1, then becomes
        // 50 and 500.
        for (; n < 3; ++n) ms *= 10;
      }
    }
    // Hour 24 is accepted only as exactly 24:00:00.000, and the sum below turns it into midnight
    // of the next day.
    if (h > 24 || mi > 59 || sec > 59 || (h == 24 && (mi || sec || ms))) return fail();
    if (!expect(s, pos, 'Z') && !expect(s, pos, 'z') && pos < s.size()) {
      int oh = 0, om = 0;
      if (!(expect(s, pos, '+') || expect(s, pos, '-')) || !digits(s, pos, 2, oh)) return fail();
      // The result is ignored because the colon is optional: "+05:30", "+0530" and "+05" all pass.
      expect(s, pos, ':');
      if (pos < s.size() && !digits(s, pos, 2, om)) return fail();
    }
  }
  if (pos != s.size()) return fail();
  return TDateTime{local_days{ymd} + hours{h} + minutes{mi} + seconds{sec} + milliseconds{ms}};
}

} // namespace brn
