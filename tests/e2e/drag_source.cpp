// A second X client for the drop tests: a window titled "E2E Drag Source"
// that starts a drag of the files named on its command line (as file URLs;
// an argument with "://" is dragged as the address it is) when a mouse
// button is pressed in it, and prints the drag's result.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class Source : public QWidget {
public:
  explicit Source(QStringList files) : files_(std::move(files)) {
    setWindowTitle(QStringLiteral("E2E Drag Source"));
    setGeometry(0, 0, 200, 200);
  }

protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& f : files_) urls << (f.contains(QLatin1String("://")) ? QUrl(f) : QUrl::fromLocalFile(f));
    data->setUrls(urls);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction result = drag->exec(Qt::CopyAction);
    std::printf("drag finished: %d\n", int(result));
    std::fflush(stdout);
  }

private:
  QStringList files_;
};

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QStringList files = QApplication::arguments().mid(1);
  Source source(files);
  source.show();
  return app.exec();
}
