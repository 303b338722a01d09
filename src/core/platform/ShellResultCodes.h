#pragma once
// Results of opening files and programs, in the shell's convention that the
// page's error texts are written for: a value above 32 means success, the
// small values name the failure (2 not found, 3 path not found, 5 access
// denied, 31 no associated program, ...). Our launchers map their errno
// values and the exit codes of xdg-open onto these.
#include <string>

namespace brn::platform {

// Any value above 32 stands for success.
inline constexpr int kShellOk = 42;

inline constexpr int kShellOutOfResources = 0;
inline constexpr int kShellFileNotFound = 2;
inline constexpr int kShellPathNotFound = 3;
inline constexpr int kShellAccessDenied = 5;
inline constexpr int kShellNotEnoughMemory = 8;
inline constexpr int kShellBadFormat = 11;
inline constexpr int kShellSharingViolation = 26;
inline constexpr int kShellNoAssociation = 31;

constexpr bool shellSucceeded(int result) { return result > 32; }

// The result for a failed start of a program (posix_spawn / exec errno).
int shellResultForErrno(int error);

// The result for the exit code of xdg-open: 0 opened, 2 the file does not
// exist, 3 no tool for it, anything else the action failed.
int shellResultForXdgOpenExit(int exitCode);

// "web.shell.execute": the text for a failed result.
std::string shellExecuteErrorText(int result);

// "web.shell.showInExplorer": the text for a failed result.
std::string showInFileManagerErrorText(int result);

} // namespace brn::platform
