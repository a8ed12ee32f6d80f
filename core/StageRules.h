#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The decisions the network view's server makes about a request, kept apart from its sockets.

// A Host header this machine answers to: an IP literal (IPv6 in brackets), localhost, the
// machine's own name or NAME.local, each with or without a port. Anything else is a name some
// other site's DNS points here (a rebinding attack), and is refused.
bool hostAllowed(std::string_view host, std::string_view machineName);

// An Origin header that is this server's own origin: http, and the same host and port as Host.
bool originMatches(std::string_view origin, std::string_view host);

// Compares a given token with the right one in a time that does not depend on where they differ.
bool tokenEqual(std::string_view given, std::string_view expected);

// The value of a key in a URL's query (without the "?"), percent-decoded; nothing when absent.
std::optional<std::string> queryValue(std::string_view query, std::string_view key);

// The token of an "Authorization: Bearer TOKEN" header; nothing for any other form.
std::optional<std::string> bearerToken(std::string_view authorization);

// The file a path of the form /web/NAME asks for, when NAME is one of those served; any other
// path (encoded, dotted, with slashes or backslashes) asks for none.
std::optional<std::string> webFile(std::string_view path, const std::vector<std::string>& files);

// A request's first line and headers as read from the connection.
struct TRequestHead {
    std::string method;
    std::string version;  // HTTP/1.1 or HTTP/1.0
    std::string target;   // as sent: a path and query, or an absolute URL
    std::string path;     // the target's path, empty for an absolute or other non-path form
    std::string query;
    // Names in lower case; a header sent twice keeps its values joined with ", ".
    std::map<std::string, std::string> headers;
    std::size_t size = 0;  // the bytes up to and with the empty line
    std::string header(const std::string& lowerName) const;
};

enum class THeadState { Incomplete, Done, Malformed, TooLarge };

// Reads a request head from the start of bytes: Incomplete until its empty line has come, and
// TooLarge when the head (or what has come of it) is longer than limit.
THeadState readRequestHead(std::string_view bytes, std::size_t limit, TRequestHead& head);

// A request's body length from its head: nothing for a malformed Content-Length or a
// Transfer-Encoding, which the server does not take.
std::optional<std::size_t> bodyLength(const TRequestHead& head);

// At most rate takings a second, up to rate at once, refilled with the times given in
// milliseconds (from any steady clock).
class TRateBucket {
public:
    explicit TRateBucket(int rate) : rate_(rate), tokens_(rate) {}
    bool take(std::int64_t nowMs);

private:
    int rate_;
    double tokens_;
    std::optional<std::int64_t> lastMs_;
};

// 128 random bits as URL-safe base64 text (22 characters, no padding).
std::string tokenText(const std::uint32_t (&words)[4]);

}  // namespace core
