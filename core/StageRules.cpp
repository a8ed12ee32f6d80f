#include "core/StageRules.h"

#include <algorithm>
#include <cctype>

namespace core {

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

bool isPort(std::string_view s) {
    if (!allDigits(s) || s.size() > 5) return false;
    return std::stoi(std::string(s)) <= 65535;
}

bool isIpv4(std::string_view s) {
    int parts = 0;
    while (true) {
        const std::size_t dot = s.find('.');
        const std::string_view part = s.substr(0, dot);
        if (!allDigits(part) || part.size() > 3 || std::stoi(std::string(part)) > 255) return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        s.remove_prefix(dot + 1);
    }
    return parts == 4;
}

bool isIpv6(std::string_view s) {
    if (s.find(':') == std::string_view::npos) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
    });
}

// Host and port of a Host header's value; nothing when it is not of that form.
std::optional<std::pair<std::string_view, std::string_view>> splitHost(std::string_view host) {
    std::string_view name;
    std::string_view rest;
    if (host.starts_with('[')) {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        name = host.substr(0, close + 1);
        rest = host.substr(close + 1);
    } else {
        const std::size_t colon = host.find(':');
        name = host.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : host.substr(colon);
    }
    if (name.empty()) return std::nullopt;
    if (rest.empty()) return std::pair{name, rest};
    if (rest.front() != ':' || !isPort(rest.substr(1))) return std::nullopt;
    return std::pair{name, rest.substr(1)};
}

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    c = lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string percentDecoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() + 0 && hexValue(s[i + 1]) >= 0 &&
                   hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool isTokenChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

}  // namespace

bool hostAllowed(std::string_view host, std::string_view machineName) {
    const auto split = splitHost(host);
    if (!split) return false;
    const std::string_view name = split->first;
    if (name.starts_with('[')) return isIpv6(name.substr(1, name.size() - 2));
    if (isIpv4(name) || sameText(name, "localhost")) return true;
    if (machineName.empty()) return false;
    return sameText(name, machineName) || sameText(name, std::string(machineName) + ".local");
}

bool originMatches(std::string_view origin, std::string_view host) {
    constexpr std::string_view scheme = "http://";
    if (!origin.starts_with(scheme)) return false;
    const auto a = splitHost(origin.substr(scheme.size()));
    const auto b = splitHost(host);
    if (!a || !b) return false;
    // The default port may be written or left out on either side.
    const auto port = [](std::string_view p) { return p.empty() ? std::string_view("80") : p; };
    return sameText(a->first, b->first) && port(a->second) == port(b->second);
}

bool tokenEqual(std::string_view given, std::string_view expected) {
    // Every byte of the expected token is looked at whatever the given one holds; only the
    // length shows, and every token has the same length.
    unsigned char differ = given.size() == expected.size() ? 0 : 1;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const char g = i < given.size() ? given[i] : '\0';
        differ |= static_cast<unsigned char>(g ^ expected[i]);
    }
    return differ == 0 && !expected.empty();
}

std::optional<std::string> queryValue(std::string_view query, std::string_view key) {
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t eq = pair.find('=');
        if (percentDecoded(pair.substr(0, eq)) == key)
            return eq == std::string_view::npos ? std::string()
                                                : percentDecoded(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

std::optional<std::string> bearerToken(std::string_view authorization) {
    authorization = trimmed(authorization);
    constexpr std::string_view scheme = "bearer ";
    if (authorization.size() <= scheme.size() ||
        !sameText(authorization.substr(0, scheme.size()), scheme))
        return std::nullopt;
    return std::string(trimmed(authorization.substr(scheme.size())));
}

std::optional<std::string> webFile(std::string_view path, const std::vector<std::string>& files) {
    constexpr std::string_view prefix = "/web/";
    if (!path.starts_with(prefix)) return std::nullopt;
    const std::string_view name = path.substr(prefix.size());
    // Only names as they are listed match: anything encoded or with a folder in it is none.
    for (const std::string& f : files)
        if (name == f) return f;
    return std::nullopt;
}

std::string TRequestHead::header(const std::string& lowerName) const {
    const auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

THeadState readRequestHead(std::string_view bytes, std::size_t limit, TRequestHead& head) {
    const std::size_t end = bytes.find("\r\n\r\n");
    if (end == std::string_view::npos)
        return bytes.size() > limit ? THeadState::TooLarge : THeadState::Incomplete;
    if (end + 4 > limit) return THeadState::TooLarge;
    head = TRequestHead{};
    head.size = end + 4;
    std::string_view rest = bytes.substr(0, end + 2);
    const auto nextLine = [&rest]() {
        const std::size_t eol = rest.find("\r\n");
        const std::string_view line = rest.substr(0, eol);
        rest.remove_prefix(eol + 2);
        return line;
    };
    const std::string_view first = nextLine();
    const std::size_t sp1 = first.find(' ');
    const std::size_t sp2 = first.find(' ', sp1 == std::string_view::npos ? sp1 : sp1 + 1);
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos ||
        first.find(' ', sp2 + 1) != std::string_view::npos)
        return THeadState::Malformed;
    const std::string_view method = first.substr(0, sp1);
    const std::string_view target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = first.substr(sp2 + 1);
    if (method.empty() ||
        !std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        return THeadState::Malformed;
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return THeadState::Malformed;
    if (target.empty() || std::any_of(target.begin(), target.end(), [](char c) {
            return static_cast<unsigned char>(c) <= ' ' || c == 0x7f;
        }))
        return THeadState::Malformed;
    head.method = method;
    head.version = version;
    head.target = target;
    if (target.starts_with('/')) {
        const std::size_t q = target.find('?');
        head.path = target.substr(0, q);
        if (q != std::string_view::npos) head.query = target.substr(q + 1);
    }
    while (!rest.empty()) {
        const std::string_view line = nextLine();
        const std::size_t colon = line.find(':');
        if (colon == 0 || colon == std::string_view::npos) return THeadState::Malformed;
        const std::string_view name = line.substr(0, colon);
        if (!std::all_of(name.begin(), name.end(), isTokenChar)) return THeadState::Malformed;
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (std::any_of(value.begin(), value.end(), [](char c) {
                return (static_cast<unsigned char>(c) < ' ' && c != '\t') || c == 0x7f;
            }))
            return THeadState::Malformed;
        std::string key(name);
        std::transform(key.begin(), key.end(), key.begin(), lower);
        std::string& stored = head.headers[key];
        if (!stored.empty()) stored += ", ";
        stored += value;
    }
    return THeadState::Done;
}

std::optional<std::size_t> bodyLength(const TRequestHead& head) {
    if (head.headers.count("transfer-encoding")) return std::nullopt;
    const auto it = head.headers.find("content-length");
    if (it == head.headers.end()) return 0;
    if (!allDigits(it->second) || it->second.size() > 12) return std::nullopt;
    return static_cast<std::size_t>(std::stoll(it->second));
}

bool TRateBucket::take(std::int64_t nowMs) {
    if (lastMs_ && nowMs > *lastMs_)
        tokens_ = std::min<double>(rate_, tokens_ + double(nowMs - *lastMs_) * rate_ / 1000.0);
    if (!lastMs_ || nowMs > *lastMs_) lastMs_ = nowMs;
    if (tokens_ < 1) return false;
    tokens_ -= 1;
    return true;
}

std::string tokenText(const std::uint32_t (&words)[4]) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
    std::string out;
    for (int i = 0; i < 16; i += 3) {
        const unsigned v = unsigned(bytes[i]) << 16 |
                           (i + 1 < 16 ? unsigned(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < 16 ? bytes[i + 2] : 0);
        const int chars = i + 2 < 16 ? 4 : (i + 1 < 16 ? 3 : 2);
        for (int c = 0; c < chars; ++c) out += kAlphabet[(v >> (18 - 6 * c)) & 63];
    }
    return out;
}

}  // namespace core
