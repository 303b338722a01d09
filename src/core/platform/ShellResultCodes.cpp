#include "platform/ShellResultCodes.h"

#include <cerrno>

namespace brn::platform {

int shellResultForErrno(int error) {
  switch (error) {
  case ENOENT: return kShellFileNotFound;
  case ENOTDIR:
  case ENAMETOOLONG:
  case ELOOP: return kShellPathNotFound;
  case EACCES:
  case EPERM:
  case EISDIR: return kShellAccessDenied;
  case E2BIG: return kShellNotEnoughMemory;
  case ENOEXEC:
  case ELIBBAD: return kShellBadFormat;
  case ETXTBSY: return kShellSharingViolation;
  default: return kShellOutOfResources; // ENOMEM, EAGAIN, EMFILE and the like
  }
}

int shellResultForXdgOpenExit(int exitCode) {
  switch (exitCode) {
  case 0: return kShellOk;
  case 2: return kShellFileNotFound;
  default: return kShellNoAssociation; // 3: no tool for the type, 4: the action failed
  }
}

std::string shellExecuteErrorText(int result) {
  switch (result) {
  case 0: return "The system is out of memory or resources";
  case 2: return "The specified file was not found";
  case 3: return "The specified path was not found";
  case 5: return "Access to the file is denied";
  case 8: return "There was not enough memory to complete the operation";
  case 11: return "The executable file is invalid or corrupt";
  case 26: return "A sharing violation occurred";
  case 27: return "The file name association is incomplete or invalid";
  case 28: return "The DDE transaction could not be completed due to timeout";
  case 29: return "The DDE transaction failed";
  case 30: return "The DDE transaction could not be completed";
  case 31: return "There is no application associated with the given file name extension";
  case 32: return "The specified DLL was not found";
  default: return "Unknown error occurred (code: " + std::to_string(result) + ")";
  }
}

std::string showInFileManagerErrorText(int result) {
  switch (result) {
  case 0: return "The system is out of memory or resources";
  case 2: return "Windows Explorer was not found";
  case 3: return "The specified path was not found";
  case 5: return "Access to the path is denied";
  case 8: return "Not enough memory to complete the operation";
  case 11: return "Windows Explorer executable is invalid or corrupt";
  case 26: return "A sharing violation occurred";
  case 27: return "File association is incomplete or invalid";
  case 28: return "The DDE transaction timed out";
  case 29: return "The DDE transaction failed";
  case 30: return "The DDE transaction could not be completed";
  case 32: return "Required DLL was not found";
  default: return "Failed to show in Explorer (code: " + std::to_string(result) + ")";
  }
}

} // namespace brn::platform
