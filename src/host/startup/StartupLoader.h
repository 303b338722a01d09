#pragma once
// TStartupLoader: what the main window reads and sets up while it is built,
// each part called at its place in the window's start-up order: the
// language tables, the packaged content (or a development run's files) and
// the user's own start-up choices.

namespace brn::host {

class TfrmMain;

class TStartupLoader {
public:
  explicit TStartupLoader(TfrmMain& window) : W(window) {}

  // The user's stored language (asked for on the first start when every
  // language is offered), else the configured one, else English.
  void LoadLanguageTables();
  // The packaged content, or a development run's files on disk. False when
  // the program cannot start; the person has been told why.
  bool LoadPackagedContent();
  // The user's choices (popout, tray, start minimized or maximized) and the
  // start-with-session entry; the window's start state follows them.
  void ApplyPerUserSettings();

private:
  TfrmMain& W;
};

} // namespace brn::host
