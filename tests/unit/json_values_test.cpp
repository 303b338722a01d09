// The integer reader every reader of page data shares: which JSON values
// count as a 32-bit integer, and which fall back to the default.
#include "common/JsonValues.h"

#include <gtest/gtest.h>

#include <optional>

using brn::jsonvalues::Json;
using brn::jsonvalues::readInt;

namespace {

struct IntCase {
  const char* json; // nullptr: the member is missing
  std::optional<int> expected;
};

TEST(JsonValues, ReadIntAcceptsWholeNumbersInRangeOnly) {
  constexpr int def = 7;
  const IntCase cases[] = {
      {nullptr, def},
      {"null", def},
      {"0", 0},
      {"42", 42},
      {"-3", -3},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"5.0", 5},
      {"-2.0", -2},
      {"1e3", 1000},
      {"-0.0", 0},
      {"5.5", std::nullopt},
      {"1e10", std::nullopt},
      {"\"5\"", std::nullopt},
      {"\"\"", std::nullopt},
      {"true", std::nullopt},
      {"false", std::nullopt},
      {"[1]", std::nullopt},
      {"{\"n\":1}", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<Json> value = c.json ? std::optional<Json>(Json::parse(c.json)) : std::nullopt;
    EXPECT_EQ(readInt(value ? &*value : nullptr, def), c.expected) << (c.json ? c.json : "(missing)");
  }
}

} // namespace
