// Writes the scripts the host puts into its pages as a C++ source file, so
// the host carries their finished text instead of the tables and the code
// that write them, and does not write them again at every start.
// Usage: brennimar-page-scripts OUTPUT.cpp
#include "bridge/WebAPIGenerator.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// One string literal per line of the text; every byte that is not plain
// printable ASCII is written as an octal escape, so no line ending or
// character set of the compiler can change the text.
std::string literal(std::string_view text) {
  std::string out = "    \"";
  for (const unsigned char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += char(c);
    } else if (c >= 0x20 && c < 0x7f && c != '?') { // '?': no trigraphs
      out += char(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\%03o", unsigned(c));
      out += escaped;
    }
    if (c == '\n') out += "\"\n    \"";
  }
  return out + "\"";
}

std::string definition(const char* name, std::string_view text) {
  return "extern const char " + std::string(name) + "[] =\n" + literal(text) + ";\n";
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: brennimar-page-scripts OUTPUT.cpp\n");
    return 2;
  }
  const std::string source = "// Written by brennimar-page-scripts at build time.\n"
                             "#include \"browser/PageScripts.h\"\n\n"
                             "namespace brn::host::pagescripts {\n\n" +
                             definition("kPageApi", TWebAPIGenerator::GenerateWebAPIJavaScript()) + "\n" +
                             definition("kShowAbout", TWebAPIGenerator::GenerateShowAboutScript()) + "\n" +
                             definition("kFetchWrapper", TWebAPIGenerator::GenerateFetchShim()) +
                             "\n} // namespace brn::host::pagescripts\n";
  // Written beside and renamed over, so a failed run leaves no half file.
  const std::string path = argv[1];
  const std::string partial = path + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << source;
    if (!out.flush()) {
      std::fprintf(stderr, "brennimar-page-scripts: cannot write %s\n", partial.c_str());
      return 1;
    }
  }
  if (std::rename(partial.c_str(), path.c_str()) != 0) {
    std::perror(("brennimar-page-scripts: " + path).c_str());
    return 1;
  }
  return 0;
}
