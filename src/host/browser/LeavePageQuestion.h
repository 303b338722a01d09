#pragma once
// The question a page's beforeunload puts when it has unsaved work: leave
// the page (and lose the changes) or stay on it. The engine hands the
// question to the page's confirm dialog with its own fixed text; the host
// recognises that text and asks in its own words, with Leave and Stay.
class QString;
class QWidget;

namespace brn::host {

// The dialog's window title.
inline constexpr char kLeavePageTitle[] = "Leave page?";

// True for the engine's leave-page text (what a beforeunload asks).
bool IsLeavePageQuestion(const QString& message);

// Asks over `parent`'s window; true when the person chose Leave. Enter
// leaves, Esc and closing the dialog stay.
bool AskToLeavePage(QWidget* parent);

} // namespace brn::host
