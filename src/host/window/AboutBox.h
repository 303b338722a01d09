#pragma once
// TfrmAbout: the About box of the packaged application.
namespace brn::host {

class TfrmMain;

// Builds a fresh box owned by the main window, shows it modally and frees it.
void ShowAboutBox(TfrmMain& window);

} // namespace brn::host
