/*
 * Writes the page's lines of a development run to standard error, and turns a packaged address
 * that was not found into such a line while a run is active.
 */
#include "dev/DevelopmentTerminal.h"

#include "content/DevelopmentNotFound.h"
#include "content/ResourceServer.h"
#include "dev/DevelopmentMode.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace brn::host {

void DevelopmentPageLine(const std::string& line, terminal::Colour colour) {
  // Decided once, at the first line written; a later change to NO_COLOR or to standard error has
  // no effect.
  static const bool colours = terminal::colourWanted(::isatty(STDERR_FILENO) == 1, std::getenv("NO_COLOR"));
  const std::string text = colours ? terminal::coloured(line, colour) : line;
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

void NoteNotFound(const QString& fileUri) {
  const dev::DevelopmentRun* run = CurrentDevelopmentRun();
  if (!run) return;
  const QByteArray uri = fileUri.toUtf8();
  const std::optional<std::string> name = requestNameFor(std::string_view(uri.constData(), size_t(uri.size())), false);
  if (!name) return;
  DevelopmentPageLine(dev::notFoundLine(*run, *name), terminal::Colour::None);
}

} // namespace brn::host
