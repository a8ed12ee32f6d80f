/*
 * Resolves the running program's link, giving an empty string on failure.
 */
#include "platform/ExePath.h"

#include <unistd.h>

#include <vector>

namespace platform {

std::string executablePath() {
    std::vector<char> buf(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        // A completely filled buffer may hold a truncated path, so it is doubled and read again.
        if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

}  // namespace platform
