#pragma once

#include <string>

namespace platform {

// The running program's full path ("/proc/self/exe" resolved).
std::string executablePath();

}  // namespace platform
