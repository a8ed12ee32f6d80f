#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace settings {

// Raised by TSettingsFile; the message is UTF-8 and shown as it is by the standard error box.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "ファイル %s は開けません", "ファイル %s を作成できません", "ストリームへの書き込みエラー"
std::string openErrorText(std::string_view path);
std::string createErrorText(std::string_view path);
std::string writeErrorText();

// The integer grammar of the settings file: optional sign and decimal digits within 32 bits, or
// "$", "x", "X", "0x", "0X" and one to eight hex digits taken as signed 32 bits. Leading spaces
// are skipped; anything else gives nullopt.
std::optional<std::int32_t> parseIniInteger(std::string_view text);

// The in-memory settings document. Values are bytes, kept as the file holds them.
class TSettingsFile {
public:
    struct Line {
        std::string key;    // empty for a bare line
        std::string value;  // the whole text of a bare line
        bool bare = false;
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };

    // A document loaded from the bytes of the file at path; a missing file is no bytes. The
    // path only travels with the document, for the save and its error texts.
    static TSettingsFile fromBytes(std::string path, std::string_view bytes);

    const std::string& path() const { return path_; }
    const std::vector<Section>& sections() const { return sections_; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    std::int32_t ReadInteger(std::string_view section, std::string_view key,
                             std::int32_t def) const;
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    // A section, key or value that holds CR, LF or NUL is refused with
    // SettingsError(writeErrorText()) and the document stays as it was: saved, it would end its
    // line early and plant lines of its own (a second section, say) that no writer wrote.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // Takes out every section whose name match accepts, each occurrence, lines and all.
    void RemoveSections(const std::function<bool(std::string_view name)>& match);

    // The bytes that a save writes: each section as "[name]", its lines, an empty line; CR LF.
    std::string serialize() const;

private:
    // Names in any ASCII letter case, hashed and compared alike, looked up without a copy.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept;
    };
    struct NameEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const noexcept;
    };
    // A section name's last occurrence, by position: sections are only ever appended.
    using NameIndex = std::unordered_map<std::string, std::size_t, NameHash, NameEqual>;

    TSettingsFile() = default;
    void load(std::string_view bytes);
    std::size_t appendSection(std::string name);
    std::optional<std::size_t> sectionAt(std::string_view name) const;
    const Line* lookup(std::string_view section, std::string_view key) const;

    std::string path_;
    std::vector<Section> sections_;
    NameIndex sectionIndex_;
};

}  // namespace settings
