#include <gtest/gtest.h>

#include <string>

#include "core/StageRules.h"

namespace {

TEST(StageRules, HostsThisMachineAnswersTo) {
    struct Case {
        const char* name;
        const char* host;
        bool allowed;
    };
    const Case cases[] = {
        {"IPv4 literal", "192.168.1.20", true},
        {"IPv4 literal with port", "127.0.0.1:8470", true},
        {"IPv6 literal", "[::1]", true},
        {"IPv6 literal with port", "[fe80::1]:8470", true},
        {"localhost", "localhost:8470", true},
        {"localhost in capitals", "LOCALHOST", true},
        {"machine name", "lectern", true},
        {"machine name with .local and port", "Lectern.local:8470", true},
        {"another site's name", "evil.example:8470", false},
        {"machine name inside another", "lectern.evil.example", false},
        {"empty", "", false},
        {"port only", ":8470", false},
        {"port not a number", "127.0.0.1:http", false},
        {"port too large", "127.0.0.1:70000", false},
        {"IPv4 part too large", "256.1.1.1", false},
        {"three parts", "10.0.1", false},
        {"IPv6 without brackets", "::1", false},
        {"unclosed bracket", "[::1", false},
        {"bracketed name", "[lectern]", false},
        {"userinfo", "user@127.0.0.1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::hostAllowed(c.host, "lectern"), c.allowed);
    }
    EXPECT_FALSE(core::hostAllowed(".local", ""));
}

TEST(StageRules, OriginMustBeThisServer) {
    struct Case {
        const char* name;
        const char* origin;
        const char* host;
        bool matches;
    };
    const Case cases[] = {
        {"same host and port", "http://127.0.0.1:8470", "127.0.0.1:8470", true},
        {"host in other case", "http://Lectern.local:8470", "lectern.local:8470", true},
        {"default port written on one side", "http://10.0.0.2", "10.0.0.2:80", true},
        {"IPv6", "http://[::1]:8470", "[::1]:8470", true},
        {"another port", "http://127.0.0.1:8471", "127.0.0.1:8470", false},
        {"another host", "http://evil.example:8470", "127.0.0.1:8470", false},
        {"https", "https://127.0.0.1:8470", "127.0.0.1:8470", false},
        {"null origin", "null", "127.0.0.1:8470", false},
        {"with a path", "http://127.0.0.1:8470/", "127.0.0.1:8470", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::originMatches(c.origin, c.host), c.matches);
    }
}

TEST(StageRules, TokenEqualOnlyForTheSameText) {
    EXPECT_TRUE(core::tokenEqual("abcDEF-_", "abcDEF-_"));
    EXPECT_FALSE(core::tokenEqual("abcDEF-", "abcDEF-_"));
    EXPECT_FALSE(core::tokenEqual("abcDEF-_x", "abcDEF-_"));
    EXPECT_FALSE(core::tokenEqual("abcdef-_", "abcDEF-_"));
    EXPECT_FALSE(core::tokenEqual("", ""));
    EXPECT_FALSE(core::tokenEqual(std::string("abc\0def", 7), "abc"));
}

TEST(StageRules, QueryAndBearer) {
    EXPECT_EQ(core::queryValue("a=1&token=x%2By+z", "token"), "x+y z");
    EXPECT_EQ(core::queryValue("token", "token"), "");
    EXPECT_EQ(core::queryValue("tokens=1", "token"), std::nullopt);
    EXPECT_EQ(core::queryValue("", "token"), std::nullopt);
    EXPECT_EQ(core::queryValue("token=%zz", "token"), "%zz");
    EXPECT_EQ(core::bearerToken("Bearer abc"), "abc");
    EXPECT_EQ(core::bearerToken("bearer   abc "), "abc");
    EXPECT_EQ(core::bearerToken("Basic YTpi"), std::nullopt);
    EXPECT_EQ(core::bearerToken("Bearer"), std::nullopt);
}

TEST(StageRules, OnlyListedWebFiles) {
    const std::vector<std::string> files{"stage.css", "stage.js"};
    struct Case {
        const char* name;
        const char* path;
        const char* file;
    };
    const Case cases[] = {
        {"a listed file", "/web/stage.css", "stage.css"},
        {"unlisted", "/web/speaker.txt", nullptr},
        {"dot dot", "/web/../web/stage.css", nullptr},
        {"encoded dot dot", "/web/%2e%2e/stage.css", nullptr},
        {"encoded name", "/web/stage%2ecss", nullptr},
        {"backslash", "/web/..\\stage.css", nullptr},
        {"double slash", "/web//stage.css", nullptr},
        {"the folder", "/web/", nullptr},
        {"outside the folder", "/stage.css", nullptr},
        {"absolute form has no path", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = core::webFile(c.path, files);
        if (c.file)
            EXPECT_EQ(file, c.file);
        else
            EXPECT_EQ(file, std::nullopt);
    }
}

TEST(StageRules, RequestHeads) {
    struct Case {
        const char* name;
        std::string bytes;
        core::THeadState state;
    };
    const Case cases[] = {
        {"complete", "GET /a?b=1 HTTP/1.1\r\nHost: x\r\n\r\n", core::THeadState::Done},
        {"HTTP/1.0", "GET / HTTP/1.0\r\n\r\n", core::THeadState::Done},
        {"no empty line yet", "GET / HTTP/1.1\r\nHost: x\r\n", core::THeadState::Incomplete},
        {"nothing yet", "", core::THeadState::Incomplete},
        {"lower-case method", "get / HTTP/1.1\r\n\r\n", core::THeadState::Malformed},
        {"no version", "GET /\r\n\r\n", core::THeadState::Malformed},
        {"HTTP/2", "GET / HTTP/2\r\n\r\n", core::THeadState::Malformed},
        {"two spaces", "GET  / HTTP/1.1\r\n\r\n", core::THeadState::Malformed},
        {"header without colon", "GET / HTTP/1.1\r\nHost x\r\n\r\n", core::THeadState::Malformed},
        {"folded header", "GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n", core::THeadState::Malformed},
        {"space in a name", "GET / HTTP/1.1\r\nA b: c\r\n\r\n", core::THeadState::Malformed},
        {"nul in a value", std::string("GET / HTTP/1.1\r\nA: b\0c\r\n\r\n", 27),
         core::THeadState::Malformed},
        {"too long unfinished", "GET / HTTP/1.1\r\nA: " + std::string(100, 'a'),
         core::THeadState::TooLarge},
        {"too long finished", "GET / HTTP/1.1\r\nA: " + std::string(100, 'a') + "\r\n\r\n",
         core::THeadState::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::TRequestHead head;
        EXPECT_EQ(core::readRequestHead(c.bytes, 64, head), c.state);
    }
    core::TRequestHead head;
    const std::string bytes =
        "POST /api/v1/message?token=t HTTP/1.1\r\nHost:  x:1 \r\nX-A: 1\r\nx-a: 2\r\n\r\nbody";
    ASSERT_EQ(core::readRequestHead(bytes, 8192, head), core::THeadState::Done);
    EXPECT_EQ(head.method, "POST");
    EXPECT_EQ(head.version, "HTTP/1.1");
    EXPECT_EQ(head.path, "/api/v1/message");
    EXPECT_EQ(head.query, "token=t");
    EXPECT_EQ(head.header("host"), "x:1");
    EXPECT_EQ(head.header("x-a"), "1, 2");
    EXPECT_EQ(head.size, bytes.size() - 4);
    ASSERT_EQ(core::readRequestHead("GET http://x/ HTTP/1.1\r\n\r\n", 8192, head),
              core::THeadState::Done);
    EXPECT_EQ(head.path, "");
}

TEST(StageRules, BodyLengths) {
    struct Case {
        const char* name;
        const char* headers;
        std::optional<std::size_t> length;
    };
    const Case cases[] = {
        {"none", "", 0},
        {"given", "Content-Length: 12\r\n", 12},
        {"negative", "Content-Length: -1\r\n", std::nullopt},
        {"two", "Content-Length: 1\r\nContent-Length: 2\r\n", std::nullopt},
        {"huge", "Content-Length: 99999999999999999999\r\n", std::nullopt},
        {"chunked", "Transfer-Encoding: chunked\r\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::TRequestHead head;
        ASSERT_EQ(core::readRequestHead(std::string("POST / HTTP/1.1\r\n") + c.headers + "\r\n",
                                        8192, head),
                  core::THeadState::Done);
        EXPECT_EQ(core::bodyLength(head), c.length);
    }
}

TEST(StageRules, RateBucket) {
    core::TRateBucket bucket(20);
    int taken = 0;
    for (int i = 0; i < 30; ++i) taken += bucket.take(1000);
    EXPECT_EQ(taken, 20);
    EXPECT_FALSE(bucket.take(1000));
    // A twentieth of a second gives one more.
    EXPECT_TRUE(bucket.take(1050));
    EXPECT_FALSE(bucket.take(1050));
    // A clock that goes back gives nothing.
    EXPECT_FALSE(bucket.take(900));
    // A long pause fills it no further than its size.
    taken = 0;
    for (int i = 0; i < 30; ++i) taken += bucket.take(100'000);
    EXPECT_EQ(taken, 20);
}

TEST(StageRules, TokenTextIsUrlSafe) {
    const std::uint32_t zero[4] = {0, 0, 0, 0};
    EXPECT_EQ(core::tokenText(zero), std::string(22, 'A'));
    const std::uint32_t ones[4] = {~0u, ~0u, ~0u, ~0u};
    EXPECT_EQ(core::tokenText(ones), std::string(21, '_') + "w");
    const std::uint32_t some[4] = {0x01020304, 0xfbfcfdfe, 0x7f000001, 0x80ff00aa};
    const std::string text = core::tokenText(some);
    EXPECT_EQ(text.size(), 22u);
    EXPECT_EQ(
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos);
}

}  // namespace
