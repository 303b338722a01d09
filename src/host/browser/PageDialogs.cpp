#include "browser/PageDialogs.h"

#include "browser/AppScheme.h"
#include "common/HostLog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <utility>

namespace brn::host {

namespace {

using Clock = browser::PageDialogRun::Clock;

bool ProgramClosing = false;
// Every page dialog on screen, for the program's close.
QList<QPointer<QDialog>> Tracked;
// Page dialogs that wait in an event loop of their own (alert, confirm,
// prompt), and what waits for none to be left.
int Waiting = 0;
QList<std::pair<QPointer<QObject>, std::function<void()>>> WhenIdle;
QPointer<QWidget> PersonWindow;
std::function<void()> PersonClose;

std::string utf8(const QString& s) { return s.toStdString(); }

void RunWhenIdle() {
  if (Waiting > 0) return;
  const auto waiting = std::exchange(WhenIdle, {});
  for (const auto& [context, then] : waiting)
    if (context) QTimer::singleShot(0, context.data(), then);
}

// The window's close from a page dialog (Alt+F4 on it) is the window's.
class TForwardClose : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<QWidget*>(watched);
    if (event->type() != QEvent::Close || !event->spontaneous() || !dialog || !dialog->parentWidget())
      return false;
    event->ignore();
    TPageDialogs::CloseWindowOf(dialog);
    return true;
  }
};

TForwardClose& ForwardClose() {
  static auto* filter = new TForwardClose(QCoreApplication::instance());
  return *filter;
}

// The caption names who is speaking: the site, or the application for its
// own pages.
QString TitleFor(const QUrl& origin, const QWidget* owner) {
  if (origin.scheme().compare(QLatin1String(kAppScheme), Qt::CaseInsensitive) == 0 && owner)
    return owner->windowTitle();
  const QString site = OriginOf(origin);
  if (site == QLatin1String("null")) return QStringLiteral("This page says");
  const QString host = origin.port() >= 0 ? origin.host() + QLatin1Char(':') + QString::number(origin.port())
                                          : origin.host();
  return host + QStringLiteral(" says");
}

} // namespace

// An alert, confirm or prompt over the page's window; the page's text is
// shown as plain text.
class TPageDialogBox : public QDialog {
public:
  TPageDialogBox(QWidget* owner, const QString& title, const QString& text, bool withCancel, const QString* value,
                 bool offerStop)
      : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(title);
    auto* column = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(label);
    if (value) {
      FEdit = new QLineEdit(*value, this);
      FEdit->selectAll();
      column->addWidget(FEdit);
    }
    if (offerStop) {
      FStop = TPageDialogs::StopCheckBox(this);
      column->addWidget(FStop);
    }
    auto* buttons = new QDialogButtonBox(withCancel ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                                    : QDialogButtonBox::Ok,
                                         this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    if (FEdit) FEdit->setFocus();
    else buttons->button(QDialogButtonBox::Ok)->setFocus();
  }
  bool stopChosen() const { return FStop && FStop->isChecked(); }
  QString value() const { return FEdit ? FEdit->text() : QString(); }

private:
  QLineEdit* FEdit = nullptr;
  QCheckBox* FStop = nullptr;
};

TPageDialogs::TPageDialogs(QWebEnginePage* page) : QObject(page), FPage(page) {}

TPageDialogs& TPageDialogs::of(QWebEnginePage* page) {
  if (auto* existing = page->findChild<TPageDialogs*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
  return *new TPageDialogs(page);
}

void TPageDialogs::alert(const QUrl& origin, const QString& text) { run(Kind::Alert, origin, text, {}, nullptr); }

bool TPageDialogs::confirm(const QUrl& origin, const QString& text) {
  return run(Kind::Confirm, origin, text, {}, nullptr);
}

bool TPageDialogs::prompt(const QUrl& origin, const QString& text, const QString& value, QString* result) {
  return run(Kind::Prompt, origin, text, value, result);
}

bool TPageDialogs::mayShow(const QString& origin, bool* offerStop) {
  if (ProgramClosing || FWindowClosing) return false;
  const browser::PageDialogRun::Showing showing = FRun.asked(utf8(origin), Clock::now());
  if (offerStop) *offerStop = showing.offerStop;
  return showing.show;
}

void TPageDialogs::dialogClosed(const QString& origin, bool stop) {
  FRun.closed(utf8(origin), Clock::now(), stop);
  if (stop) DebugOutput(QStringLiteral("The person stopped the dialogs of ") + origin);
}

bool TPageDialogs::run(Kind kind, const QUrl& origin, const QString& text, const QString& value, QString* result) {
  const QString site = OriginOf(origin);
  bool offerStop = false;
  // Answered at once: alert returns, confirm is false, prompt null.
  if (!mayShow(site, &offerStop)) return false;
  QPointer<QWebEngineView> view = QWebEngineView::forPage(FPage);
  QPointer<QWidget> owner = view ? view->window() : nullptr;
  if (!owner) return false;

  QPointer<TPageDialogBox> box = new TPageDialogBox(owner, TitleFor(origin, owner), text, kind != Kind::Alert,
                                                    kind == Kind::Prompt ? &value : nullptr, offerStop);
  Track(box);
  FOpen = box;
  view->setEnabled(false);
  owner->installEventFilter(this);
  QEventLoop loop;
  connect(box, &QDialog::finished, &loop, &QEventLoop::quit);
  connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
  box->show();
  box->raise();
  box->activateWindow();
  ++Waiting;
  loop.exec();
  --Waiting;

  const bool accepted = box && box->result() == QDialog::Accepted;
  const bool stop = box && box->stopChosen();
  if (accepted && result) *result = box->value();
  if (box) box->deleteLater();
  FOpen = nullptr;
  if (owner) owner->removeEventFilter(this);
  if (view) view->setEnabled(true);
  dialogClosed(site, stop);
  // The page's window was closed while the dialog waited: it closes now
  // that the page is out of its dialog.
  if (std::exchange(FCloseAfterDialog, false) && owner)
    QTimer::singleShot(0, owner.data(), [owner] {
      if (owner) owner->close();
    });
  RunWhenIdle();
  return accepted;
}

bool TPageDialogs::eventFilter(QObject* watched, QEvent* event) {
  auto* window = qobject_cast<QWidget*>(watched);
  // A window that goes when closed (a pop-up) would take the page with it
  // while the page still waits for its dialog: the dialog goes first, and
  // the window once the page is out of it. Other windows decide for
  // themselves (the main window's close ends every page dialog).
  if (event->type() == QEvent::Close && window && FOpen && FOpen->isVisible() &&
      window->testAttribute(Qt::WA_DeleteOnClose)) {
    event->ignore();
    FWindowClosing = true;
    FCloseAfterDialog = true;
    FOpen->reject();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void TPageDialogs::SetProgramClosing(bool closing) {
  if (ProgramClosing == closing) return;
  ProgramClosing = closing;
  if (!closing) return;
  DebugOutput(QStringLiteral("Closing: the pages' dialogs go"));
  const auto open = Tracked;
  for (const QPointer<QDialog>& dialog : open)
    if (dialog && dialog->isVisible()) dialog->reject();
}

void TPageDialogs::Track(QDialog* dialog) {
  Tracked.removeAll(nullptr);
  Tracked.append(dialog);
  dialog->installEventFilter(&ForwardClose());
  // Modal, the dialog would keep the window's close from the window.
  dialog->setWindowModality(Qt::NonModal);
}

void TPageDialogs::WhenNoDialogWaits(QObject* context, std::function<void()> then) {
  WhenIdle.append({context, std::move(then)});
  RunWhenIdle();
}

void TPageDialogs::SetPersonCloses(QWidget* window, std::function<void()> close) {
  PersonWindow = window;
  PersonClose = std::move(close);
}

void TPageDialogs::CloseWindowOf(QWidget* dialog) {
  QWidget* window = dialog && dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
  if (!window) return;
  DebugOutput(QStringLiteral("Close asked on a page's dialog: the window closes"));
  if (window == PersonWindow && PersonClose) PersonClose();
  else window->close();
}

QCheckBox* TPageDialogs::StopCheckBox(QWidget* parent) {
  return new QCheckBox(QStringLiteral("Prevent this page from creating additional &dialogs"), parent);
}

} // namespace brn::host
