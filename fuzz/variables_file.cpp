// The variables-file parser. Any bytes give name/value pairs of well-formed
// UTF-8 without line breaks; the variables they set, written as a file and
// read again, come back unchanged.
#include "FuzzSupport.h"
#include "common/Text.h"
#include "platform/VariablesFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brn::platform;
  const auto pairs = parseVariablesFile(brn::fuzz::asText(data, size));

  VariablesStore store;
  for (const auto& [name, value] : pairs) {
    FUZZ_CHECK(!name.empty() && name.front() != '#');
    FUZZ_CHECK(name.find('=') == std::string::npos);
    FUZZ_CHECK(brn::text::trim(name) == name);
    for (const std::string* s : {&name, &value}) {
      FUZZ_CHECK(brn::text::isValidUtf8(*s));
      FUZZ_CHECK(s->find_first_of("\r\n") == std::string::npos);
    }
    store.set(name, value);
  }

  VariablesStore reread;
  for (const auto& [name, value] : parseVariablesFile(formatVariablesFile(store, "2024-01-02 03:04:05")))
    reread.set(name, value);
  FUZZ_CHECK(reread.all() == store.all());
  return 0;
}
