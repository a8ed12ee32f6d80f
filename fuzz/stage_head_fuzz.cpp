// Reads arbitrary bytes as a request head the way the network view's server does, and checks
// what a reader's caller relies on: a finished head lies within the bytes and the limit, its path
// is the target's own, and the checks made on its headers take any value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/StageRules.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // A small limit as well as the server's, so that both sides of it are reached.
    for (const std::size_t limit : {std::size_t(64), std::size_t(8 * 1024)}) {
        core::TRequestHead head;
        const core::THeadState state = core::readRequestHead(bytes, limit, head);
        if (state == core::THeadState::TooLarge) require(bytes.size() > limit);
        if (state != core::THeadState::Done) continue;
        require(head.size <= bytes.size() && head.size <= limit);
        require(bytes.substr(0, head.size).ends_with("\r\n\r\n"));
        require(!head.method.empty() && !head.target.empty());
        require(head.version == "HTTP/1.1" || head.version == "HTTP/1.0");
        require(head.path.empty() || head.target.starts_with(head.path));
        require(head.path.empty() == !head.target.starts_with('/'));
        require(head.path.find('?') == std::string::npos);
        // The same bytes with more after them read as the same head: a pipelined request or a
        // body does not change the one before it.
        core::TRequestHead again;
        const std::string longer = std::string(bytes) + "GET / HTTP/1.1\r\n\r\n";
        require(core::readRequestHead(longer, limit, again) == core::THeadState::Done);
        require(again.size == head.size && again.target == head.target &&
                again.headers == head.headers);
        for (const auto& [name, value] : head.headers) {
            require(!name.empty());
            for (const char c : name) require(!(c >= 'A' && c <= 'Z'));
        }
        if (const auto length = core::bodyLength(head)) require(*length < 1'000'000'000'000);
        const std::string host = head.header("host");
        core::hostAllowed(host, "stage");
        core::originMatches(head.header("origin"), host);
        if (const auto token = core::bearerToken(head.header("authorization")))
            core::tokenEqual(*token, "0123456789abcdefghijkl");
        core::queryValue(head.query, "token");
        const std::vector<std::string> files{"speaker.js", "style.css"};
        if (const auto file = core::webFile(head.path, files))
            require(*file == "speaker.js" || *file == "style.css");
    }
    return 0;
}
