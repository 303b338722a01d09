#pragma once
// Errors of system calls as the page sees them: the system's own text for
// the error number ("Permission denied", "No such file or directory").
#include <stdexcept>
#include <string>

namespace brn::platform {

// The system's text for an error number.
std::string systemMessage(int error);

// Throws std::runtime_error with the system's text for `error`.
[[noreturn]] void throwSystemError(int error);
// The same for the current errno.
[[noreturn]] void throwLastError();

} // namespace brn::platform
