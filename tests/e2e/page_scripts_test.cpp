// The scripts written into the host at build time are exactly what the
// generator gives: line endings, quotes, backslashes and non-ASCII text
// survive being written out as C++ string literals.
#include "bridge/WebAPIGenerator.h"
#include "browser/PageScripts.h"

#include <gtest/gtest.h>

#include <string>

namespace brn::host {

TEST(PageScripts, AreTheGeneratorsTextByteForByte) {
  const struct {
    const char* name;
    std::string generated;
    std::string carried;
  } scripts[] = {
      {"page API", TWebAPIGenerator::GenerateWebAPIJavaScript(), pagescripts::kPageApi},
      {"showAbout", TWebAPIGenerator::GenerateShowAboutScript(), pagescripts::kShowAbout},
      {"fetch wrapper", TWebAPIGenerator::GenerateFetchShim(), pagescripts::kFetchWrapper},
  };
  for (const auto& s : scripts) {
    SCOPED_TRACE(s.name);
    EXPECT_FALSE(s.generated.empty());
    EXPECT_EQ(s.carried, s.generated);
  }
}

} // namespace brn::host
