#include "common/TermSignalWatch.h"

#include "common/HostLog.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace brn::host {

namespace {

// The handler only writes a byte; the notifier reads it in the GUI thread.
int gWake[2] = {-1, -1};
struct sigaction gPrevious {};

void onTerm(int) {
  const int saved = errno;
  const char byte = 't';
  [[maybe_unused]] const ssize_t n = ::write(gWake[1], &byte, 1);
  errno = saved;
}

} // namespace

TTermSignalWatch::TTermSignalWatch(QObject* parent, std::function<void()> tidy)
    : QObject(parent), FTidy(std::move(tidy)) {
  if (gWake[0] < 0 && ::pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) {
    DebugOutput(QStringLiteral("SIGTERM cannot be watched: no pipe"));
    gWake[0] = gWake[1] = -1;
    return;
  }
  FNotifier = new QSocketNotifier(gWake[0], QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, &TTermSignalWatch::signalled);
  struct sigaction action {};
  action.sa_handler = onTerm;
  sigemptyset(&action.sa_mask);
  // The handler gives way to the default at once: a second signal ends
  // the program whatever the GUI thread is doing.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  ::sigaction(SIGTERM, &action, &gPrevious);
}

TTermSignalWatch::~TTermSignalWatch() {
  if (FNotifier) ::sigaction(SIGTERM, &gPrevious, nullptr);
}

void TTermSignalWatch::signalled() {
  char buffer[16];
  while (::read(gWake[0], buffer, sizeof buffer) > 0) {
  }
  DebugOutput(QStringLiteral("SIGTERM: tidying up before the end"));
  if (FTidy) FTidy();
  ::sigaction(SIGTERM, &gPrevious, nullptr);
  ::raise(SIGTERM);
}

} // namespace brn::host
