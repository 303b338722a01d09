#pragma once
// TShadowBox: a soft drop shadow painted behind a target widget, in the same
// parent. It follows the target's position, size and visibility.
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>

namespace brn {
class TProjectItem;
}

namespace brn::host {

class TShadowBox : public QWidget {
  Q_OBJECT
public:
  explicit TShadowBox(QWidget* target);

  void setShadowColor(uint32_t bgr); // 0x00BBGGRR
  void setOpacity(int alpha);        // 0..255
  void setOffsets(int x, int y);
  void setBlur(int blur);
  // Whether the shadow shows at all (it also needs a visible target).
  void setEnabledShadow(bool on);

  int offsetX() const { return offsetX_; }
  int offsetY() const { return offsetY_; }
  int blur() const { return blur_; }
  uint32_t shadowColor() const { return color_; }
  int opacity() const { return opacity_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void updateBounds();
  void updateVisibility();

  QPointer<QWidget> target_;
  int offsetX_ = 10, offsetY_ = 10, blur_ = 5, opacity_ = 200;
  uint32_t color_ = 0x808080;
  bool enabled_ = true;
  QImage cache_;
};

// The shadow the settings ask for: UseShadow, then its colour, opacity,
// offsets and blur.
void ApplyShadowSettings(TShadowBox& shadow, const TProjectItem& settings);

} // namespace brn::host
