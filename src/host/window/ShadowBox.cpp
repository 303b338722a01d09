/*
 * Paints a blurred shadow as a sibling widget lying just under its target. An event filter on the
 * target turns its moves, resizes and reparenting into new bounds, and its shows and hides into
 * visibility. The blurred image is cached: a new colour, blur or size rebuilds it at the next
 * paint, while opacity is applied during painting.
 */
#include "window/ShadowBox.h"

#include "common/QtText.h"
#include "common/Text.h"
#include "settings/ProjectItem.h"
#include "window/GBlur.h"
#include "window/WindowRules.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace brn::host {

TShadowBox::TShadowBox(QWidget* target) : QWidget(target ? target->parentWidget() : nullptr), target_(target) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  if (target_) {
    target_->installEventFilter(this);
    updateBounds();
    updateVisibility();
  }
}

void TShadowBox::setShadowColor(uint32_t bgr) {
  color_ = bgr & 0x00FFFFFF;
  cache_ = {};
  update();
}
void TShadowBox::setOpacity(int alpha) {
  opacity_ = std::clamp(alpha, 0, 255);
  update();
}
void TShadowBox::setOffsets(int x, int y) {
  offsetX_ = x;
  offsetY_ = y;
  updateBounds();
}
void TShadowBox::setBlur(int blur) {
  blur_ = std::max(0, blur);
  cache_ = {};
  updateBounds();
}
void TShadowBox::setEnabledShadow(bool on) {
  enabled_ = on;
  updateVisibility();
}

void TShadowBox::updateBounds() {
  if (!target_) return;
  // stackUnder works only between siblings, so the shadow follows the target to a new parent
  // first. setParent leaves the shadow hidden until updateVisibility runs again.
  if (parentWidget() != target_->parentWidget()) setParent(target_->parentWidget());
  setGeometry(ShadowBounds(target_->geometry(), offsetX_, offsetY_, blur_));
  // Above painted siblings (a background picture), below the target.
  stackUnder(target_);
}

void TShadowBox::updateVisibility() {
  // isHidden, unlike !isVisible, is false for a target whose parent is merely not shown yet, so
  // the shadow then appears together with that parent.
  setVisible(enabled_ && target_ && !target_->isHidden());
  if (isVisible() && target_) stackUnder(target_);
}

bool TShadowBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == target_) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
      updateBounds();
      break;
    case QEvent::Show:
    case QEvent::Hide:
      updateVisibility();
      break;
    default:
      break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TShadowBox::paintEvent(QPaintEvent*) {
  if (cache_.size() != size()) cache_ = ShadowImage(size(), blur_, color_);
  if (cache_.isNull()) return;
  QPainter p(this);
  // The default 200 gives 200 / 255, about 0.78.
  p.setOpacity(opacity_ / 255.0);
  p.drawImage(0, 0, cache_);
}

void ApplyShadowSettings(TShadowBox& shadow, const TProjectItem& settings) {
  const bool visible = text::iequals(settings.UseShadow, "True");
  shadow.setEnabledShadow(visible);
  // With the shadow off, the remaining settings are not read and the box keeps its values.
  if (!visible) return;
  // A colour that cannot be read leaves the current one in place.
  if (auto color = ReadColor(qs(settings.ShadowColor))) shadow.setShadowColor(*color);
  shadow.setOpacity(readrule::integer(settings.ShadowAlpha, 200));
  shadow.setOffsets(readrule::integer(settings.ShadowOffsetX, 10), readrule::integer(settings.ShadowOffsetY, 10));
  shadow.setBlur(readrule::integer(settings.ShadowBlur, 5));
}

} // namespace brn::host
