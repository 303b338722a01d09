#pragma once
// InputTextDialog: a small modal dialog asking for one line of text.
#include <QString>

class QWidget;

namespace brn::host {

// Shows the dialog with the caption, the prompt and `text` as the initial
// value; true and the entered text in `text` on OK, false on Cancel or close.
bool InputTextDialog(const QString& caption, const QString& prompt, QString& text, QWidget* parent = nullptr);

} // namespace brn::host
