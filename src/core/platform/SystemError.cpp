#include "platform/SystemError.h"

#include <cerrno>
#include <system_error>

namespace brn::platform {

std::string systemMessage(int error) { return std::generic_category().message(error); }

void throwSystemError(int error) { throw std::runtime_error(systemMessage(error)); }

void throwLastError() { throwSystemError(errno); }

} // namespace brn::platform
