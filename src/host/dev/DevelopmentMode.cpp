#include "dev/DevelopmentMode.h"

#include "common/HostLog.h"
#include "common/QtText.h"
#include "common/Text.h"
#include "content/ExecutableImage.h"
#include "content/MemoryFileStore.h"
#include "dev/DevelopmentWindowPlace.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace brn::host {

namespace {

std::unique_ptr<dev::DevelopmentRun>& runStore() {
  static std::unique_ptr<dev::DevelopmentRun> run;
  return run;
}


// A descriptor number as the packer writes it: decimal digits, above the
// standard streams.
int descriptorFrom(const char* value) {
  if (!value || !*value) return -1;
  long n = 0;
  for (const char* p = value; *p; ++p) {
    if (*p < '0' || *p > '9') return -1;
    n = n * 10 + (*p - '0');
    if (n > INT_MAX) return -1;
  }
  return n >= 3 ? int(n) : -1;
}

// Files and folders are watched through the system's notifications; the ones
// it refuses (too many watches) are looked at once a second instead. Changes
// are taken together once they have settled, since an editor saves a file in
// several steps (write a copy, rename it over the old one).
class TDevelopmentWatcher : public QObject {
public:
  TDevelopmentWatcher(const dev::DevelopmentRun& run, MemoryFileStore& store, std::function<void()> reload,
                      QObject* parent)
      : QObject(parent), files_(run.files), store_(store), reload_(std::move(reload)),
        projectFile_(qs(run.projectFile)), watcher_(this), settle_(this), poll_(this) {
    settle_.setSingleShot(true);
    settle_.setInterval(200);
    poll_.setInterval(1000);
    connect(&settle_, &QTimer::timeout, this, [this] { Settle(); });
    connect(&poll_, &QTimer::timeout, this, [this] { Settle(); });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString&) { settle_.start(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString& dir) {
      changedFolders_.insert(dir);
      settle_.start();
    });
  }

  void Start() {
    files_.loadAll(store_);
    for (const auto& f : files_.files()) {
      const QString path = qs(f.path);
      served_.insert(path);
      folders_.insert(QFileInfo(path).absolutePath());
    }
    folders_.insert(QFileInfo(projectFile_).absolutePath());
    // What lies there already was left out of the project on purpose.
    for (const QString& folder : std::as_const(folders_))
      for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        known_.insert(entry.absoluteFilePath());
    Rewatch();
  }

private:

  // Paths a rename took out of the watch list are watched again; whatever
  // stays unwatched (refused, or gone for now) is looked at by the poll.
  void Rewatch() {
    QSet<QString> wanted = served_ + folders_;
    const QStringList files = watcher_.files(), folders = watcher_.directories();
    for (const QString& p : files) wanted.remove(p);
    for (const QString& p : folders) wanted.remove(p);
    QStringList existing;
    for (const QString& p : std::as_const(wanted))
      if (QFileInfo::exists(p)) existing << p;
    const QStringList refused = existing.isEmpty() ? QStringList() : watcher_.addPaths(existing);
    const bool complete = refused.isEmpty() && existing.size() == wanted.size();
    if (complete) poll_.stop();
    else if (!poll_.isActive()) poll_.start();
  }

  void Settle() {
    const std::vector<std::string> changed = files_.refresh(store_);

    // An edit of the project file itself is the packer's to act on (pack/RunProject.h).
    NoteUnlistedFiles();
    Rewatch();

    if (changed.empty()) return;
    QStringList names;
    for (const auto& n : changed) names << qs(n);
    DevelopmentNote(QStringLiteral("Reloading the page: ") + names.join(QStringLiteral(", ")) +
                    QStringLiteral(" changed."));
    if (reload_) reload_();
  }

  // A file added to a watched folder is not served until the project lists
  // it, as a packed program would not hold it: say so once. Hidden files and
  // editors' own files (backups, swap files) are not content.
  void NoteUnlistedFiles() {
    const QString projectName = QFileInfo(projectFile_).fileName();
    for (const QString& folder : std::as_const(changedFolders_)) {
      const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
      for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (path == projectFile_ || served_.contains(path) || known_.contains(path)) continue;
        known_.insert(path);
        const QString name = entry.fileName();
        if (name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char('~')) ||
            name.endsWith(QLatin1String(".swp")) || name.endsWith(QLatin1String(".tmp")))
          continue;
        DevelopmentNote(path + QStringLiteral(" is not listed in ") + projectName +
                        QStringLiteral(": the page cannot load it. Add it to the project's files, then run again."));
      }
    }
    changedFolders_.clear();
  }

  dev::DevelopmentFiles files_;
  MemoryFileStore& store_;
  std::function<void()> reload_;
  QString projectFile_;
  QSet<QString> served_, folders_, changedFolders_;
  QSet<QString> known_; // files of the watched folders that are not served, seen or noted
  QFileSystemWatcher watcher_;
  QTimer settle_, poll_;
};

} // namespace

void DevelopmentNote(const QString& line) {
  const QByteArray text = line.toLocal8Bit();
  std::fprintf(stderr, "[dev] %s\n", text.constData());
  std::fflush(stderr);
}

bool CarriesPackedApplication() {
  try {
    for (const auto& r : image::listResources(image::ownPath()))
      if (text::iequals(r.type, "RCDATA") && text::iequals(r.name, "SETTINGS")) return true;
    return false;
  } catch (const std::exception&) {
    return true; // not known to be the bare host
  }
}

const dev::DevelopmentRun* TakeDevelopmentRun(QString& error) {
  error.clear();
  const char* value = std::getenv(dev::kDescriptorVariable);
  if (!value) {
    TakeDevelopmentPlace(false);
    return nullptr;
  }
  const int fd = descriptorFrom(value);
  ::unsetenv(dev::kDescriptorVariable);
  const bool packed = CarriesPackedApplication();
  TakeDevelopmentPlace(!packed && fd >= 0);
  if (packed) {
    DevelopmentNote(QStringLiteral("%1 is ignored: this program carries its own application.")
                        .arg(QLatin1String(dev::kDescriptorVariable)));
    return nullptr;
  }
  if (fd < 0) {
    error = QStringLiteral("%1 does not name an open description.").arg(QLatin1String(dev::kDescriptorVariable));
    return nullptr;
  }
  try {
    const std::string text = dev::readDescription(fd);
    ::close(fd);
    runStore() = std::make_unique<dev::DevelopmentRun>(dev::decode(text));
  } catch (const std::exception& e) {
    ::close(fd);
    error = QString::fromUtf8(e.what());
    return nullptr;
  }
  return runStore().get();
}

const dev::DevelopmentRun* CurrentDevelopmentRun() { return runStore().get(); }

QString ServeDevelopmentFiles(MemoryFileStore& store, QObject* owner, std::function<void()> reload) {
  const dev::DevelopmentRun* run = CurrentDevelopmentRun();
  if (!run) return QStringLiteral("No development run was started.");
  auto* watcher = new TDevelopmentWatcher(*run, store, std::move(reload), owner);
  try {
    watcher->Start();
  } catch (const std::exception& e) {
    delete watcher;
    const QString why = QString::fromUtf8(e.what());
    DevelopmentNote(why);
    return why;
  }
  DevelopmentNote(QStringLiteral("Running %1: %2 %3 served from %4; the page reloads when one of them changes.")
                      .arg(qs(run->projectFile))
                      .arg(run->files.size())
                      .arg(run->files.size() == 1 ? QStringLiteral("file") : QStringLiteral("files"))
                      .arg(qs(run->folder)));
  return {};
}

} // namespace brn::host
