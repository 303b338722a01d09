#pragma once
// The program's plain message: its name as the caption, one OK button.
#include <QString>

class QWidget;

namespace brn::host {

// Shows `text` and waits for OK; `parent` may be null (no window yet).
void ShowMessage(QWidget* parent, const QString& text);

} // namespace brn::host
