#pragma once
// SIGTERM ends the program at once, and still does while a watch lives; the
// watch only gets to tidy up first: the signal is caught, `tidy` runs in
// the GUI thread (in whatever event loop is running, a modal dialog's
// included), then the signal takes its ordinary effect and the program ends
// as killed by it. A second SIGTERM before that ends it at once. One watch
// at a time.
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace brn::host {

class TTermSignalWatch : public QObject {
public:
  TTermSignalWatch(QObject* parent, std::function<void()> tidy);
  ~TTermSignalWatch() override;

private:
  void signalled();

  std::function<void()> FTidy;
  QSocketNotifier* FNotifier = nullptr;
};

} // namespace brn::host
