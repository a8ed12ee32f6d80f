#include "settings/SettingsFile.h"

#include <climits>
#include <utility>
#include <vector>

namespace settings {

std::string openErrorText(std::string_view path) {
    return "ファイル " + std::string(path) + " は開けません";
}

std::string createErrorText(std::string_view path) {
    return "ファイル " + std::string(path) + " を作成できません";
}

std::string writeErrorText() { return "ストリームへの書き込みエラー"; }

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Eight digits fill all 32 bits and the top one becomes the sign, so "FFFFFFFF" reads as -1. A
// ninth digit is refused even when the leading ones are zeros.
std::optional<std::int32_t> parseHex(std::string_view digits) {
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> parseDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
    // Checking after each digit also keeps the 64-bit value from overflowing on a long text.
    const std::int64_t limit = negative ? -std::int64_t{INT32_MIN} : INT32_MAX;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

// Without the unsigned cast, UTF-8 bytes above 127 would be negative where char is signed, and
// Japanese text would be stripped as blanks.
bool isStripped(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view strip(std::string_view s) {
    while (!s.empty() && isStripped(s.front())) s.remove_prefix(1);
    while (!s.empty() && isStripped(s.back())) s.remove_suffix(1);
    return s;
}

// Independent of the locale; bytes of multibyte characters pass through unchanged and so must
// match exactly.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    }
    return true;
}

// Keys are looked for from the end of their section, so the last occurrence wins. A section
// holds a handful of lines; only sections are many enough to need an index.
template <class Lines>
auto findEntry(Lines& lines, std::string_view key) -> decltype(&lines.front()) {
    // The result points into the vector, so it holds only until lines are added there. Bare lines
    // have an empty key and are passed over, or a search for "" would find them.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (!it->bare && sameName(it->key, key)) return &*it;
    }
    return nullptr;
}

}  // namespace

// Must fold case just as sameName does: names that compare equal have to hash alike, or the index
// would miss them.
std::size_t TSettingsFile::NameHash::operator()(std::string_view name) const noexcept {
    std::size_t h = 14695981039346656037ull;  // FNV-1a
    for (char c : name) h = (h ^ static_cast<unsigned char>(asciiLower(c))) * 1099511628211ull;
    return h;
}

bool TSettingsFile::NameEqual::operator()(std::string_view a, std::string_view b) const noexcept {
    return sameName(a, b);
}

std::optional<std::int32_t> parseIniInteger(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // A prefix settles the base, with no second try as decimal: "$1F" is 31, "$" alone is no
    // number. A sign before a prefix is not understood, so "-0x10" fails in parseDecimal at the x.
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (text.starts_with(prefix)) return parseHex(text.substr(prefix.size()));
    }
    return parseDecimal(text);
}

TSettingsFile TSettingsFile::fromBytes(std::string path, std::string_view bytes) {
    TSettingsFile file;
    file.path_ = std::move(path);
    file.load(bytes);
    return file;
}

std::size_t TSettingsFile::appendSection(std::string name) {
    const std::size_t index = sections_.size();
    sections_.push_back({std::move(name), {}});
    // For a repeated name the index moves to the newest section, which from then on takes the
    // reads and writes; the earlier one stays in the list and is still serialized.
    sectionIndex_.insert_or_assign(sections_.back().name, index);
    return index;
}

std::optional<std::size_t> TSettingsFile::sectionAt(std::string_view name) const {
    const auto it = sectionIndex_.find(name);
    if (it == sectionIndex_.end()) return std::nullopt;
    return it->second;
}

const TSettingsFile::Line* TSettingsFile::lookup(std::string_view section,
                                                 std::string_view key) const {
    const auto s = sectionAt(section);
    return s ? findEntry(sections_[*s].lines, key) : nullptr;
}

void TSettingsFile::load(std::string_view bytes) {
    // The text ends at the first NUL; whatever follows is ignored.
    bytes = bytes.substr(0, bytes.find('\0'));
    bool inSection = false;
    while (!bytes.empty()) {
        std::size_t end = bytes.find_first_of("\r\n");
        std::string_view line = strip(bytes.substr(0, end));
        if (end == std::string_view::npos) {
            bytes = {};
        } else {
            // CR, LF and the CR LF pair each end a line; the pair is consumed together.
            bool crlf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
            bytes.remove_prefix(end + (crlf ? 2 : 1));
        }

        // Blank lines and comments are not stored, so they do not reappear in serialize.
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            appendSection(std::string(strip(line.substr(1, line.size() - 2))));
            inSection = true;
            continue;
        }
        // Lines ahead of the first section header have no section to go to and are dropped.
        if (!inSection) continue;
        std::vector<Line>& lines = sections_.back().lines;
        // Only the first "=" divides, so "a=b=c" has key "a" and value "b=c". A line without one
        // is kept whole as a bare line, to be written back as it was.
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            lines.push_back({"", std::string(line), true});
        } else {
            lines.push_back({std::string(strip(line.substr(0, eq))),
                             std::string(strip(line.substr(eq + 1))), false});
        }
    }
}

std::string TSettingsFile::ReadString(std::string_view section, std::string_view key,
                                      std::string_view def) const {
    const Line* entry = lookup(section, key);
    return std::string(entry ? std::string_view(entry->value) : def);
}

std::int32_t TSettingsFile::ReadInteger(std::string_view section, std::string_view key,
                                        std::int32_t def) const {
    const Line* entry = lookup(section, key);
    if (entry == nullptr) return def;
    // Text that is not a number, or is out of range, gives the default just as a missing key does.
    return parseIniInteger(entry->value).value_or(def);
}

bool TSettingsFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TSettingsFile::WriteString(std::string_view section, std::string_view key,
                                std::string_view value) {
    // The explicit length keeps the NUL in the set. Each of the three characters would split the
    // line or end the text at the next load, so they are refused before anything changes.
    constexpr std::string_view lineBreaks("\r\n\0", 3);
    for (std::string_view part : {section, key, value}) {
        if (part.find_first_of(lineBreaks) != std::string_view::npos)
            throw SettingsError(writeErrorText());
    }
    // For a missing section, s is the position the append is about to fill. The reference to its
    // lines is taken only afterwards, since growing the list may move the sections.
    const std::size_t s = sectionAt(section).value_or(sections_.size());
    if (s == sections_.size()) appendSection(std::string(section));
    std::vector<Line>& lines = sections_[s].lines;
    Line line{std::string(key), std::string(value), false};
    // An existing entry is replaced where it stands, keeping the order of lines but taking the
    // caller's spelling of the key.
    if (Line* entry = findEntry(lines, key)) {
        *entry = std::move(line);
    } else {
        lines.push_back(std::move(line));
    }
}

void TSettingsFile::WriteInteger(std::string_view section, std::string_view key,
                                 std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TSettingsFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TSettingsFile::RemoveSections(const std::function<bool(std::string_view name)>& match) {
    std::erase_if(sections_, [&](const Section& s) { return match(s.name); });
    sectionIndex_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i)
        sectionIndex_.insert_or_assign(sections_[i].name, i);
}

std::string TSettingsFile::serialize() const {
    std::string out;
    for (const Section& s : sections_) {
        out += '[' + s.name + "]\r\n";
        for (const Line& line : s.lines) {
            if (!line.bare) out += line.key + '=';
            out += line.value + "\r\n";
        }
        // The empty line only sets sections apart; load skips it, so it does not pile up over
        // repeated saves.
        out += "\r\n";
    }
    return out;
}

}  // namespace settings
