/*
 * Derives the separator by taking a strftime format apart instead of formatting a time. The format
 * first has its composite conversions expanded, is then scanned field by field for hour, minute
 * and second, and the text between hour and minute is the answer. Whatever fits no such pattern
 * falls back to ":".
 */
#include "platform/TimeSeparator.h"

#include <langinfo.h>
#include <locale.h>

#include <optional>

namespace platform {

namespace {

// Composite conversions spelled out, so the fields can be found.
std::string expand(std::string_view format) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            const char c = format[i + 1];
            if (c == 'T' || c == 'R' || c == 'r') {
                out += c == 'T' ? "%H:%M:%S" : c == 'R' ? "%H:%M" : "%I:%M:%S %p";
                ++i;
                continue;
            }
            // Copying both characters at once keeps "%%T" a literal percent and a T; the T is not
            // taken for a conversion.
            out += format[i];
            out += c;
            ++i;
            continue;
        }
        out += format[i];
    }
    return out;
}

struct Field {
    char conversion;
    std::size_t begin;  // the "%"
    std::size_t end;    // one past the conversion character
};

// The conversions of a format, with glibc's flags, width and E/O modifiers skipped.
std::optional<Field> nextField(std::string_view f, std::size_t from) {
    for (std::size_t i = from; i < f.size(); ++i) {
        if (f[i] != '%') continue;
        std::size_t j = i + 1;
        while (j < f.size() &&
               (f[j] == '_' || f[j] == '-' || f[j] == '0' || f[j] == '^' || f[j] == '#' ||
                (f[j] >= '1' && f[j] <= '9') || f[j] == 'E' || f[j] == 'O'))
            ++j;
        if (j >= f.size()) return std::nullopt;
        if (f[j] == '%') {
            i = j;
            // The loop's own ++i then steps past the second percent sign.
            continue;
        }
        return Field{f[j], i, j + 1};
    }
    return std::nullopt;
}

bool isHour(char c) { return c == 'H' || c == 'I' || c == 'k' || c == 'l'; }

}  // namespace

std::string separatorFromTimeFormat(std::string_view format) {
    const std::string f = expand(format);
    std::optional<Field> hour;
    for (auto field = nextField(f, 0); field; field = nextField(f, field->end)) {
        if (isHour(field->conversion)) {
            hour = field;
            break;
        }
    }
    if (!hour) return ":";
    const auto minute = nextField(f, hour->end);
    if (!minute || minute->conversion != 'M') return ":";
    // In "%H:%M:%S" the hour spans 0 to 2 and the minute begins at 3, so this is the one character
    // at 2.
    const std::string between = f.substr(hour->end, minute->begin - hour->end);
    const auto second = nextField(f, minute->end);
    // Units differ from gap to gap where a separator repeats: "%H.%M.%S" gives ".", but 時 against
    // 分 gives ":".
    if (second && second->conversion == 'S' &&
        f.compare(minute->end, second->begin - minute->end, between) != 0)
        return ":";
    return between;
}

std::string regionalTimeSeparator(const char* localeName) {
    locale_t loc = newlocale(LC_TIME_MASK, localeName, static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) return ":";
    // The format text belongs to the locale, so the separator is copied out before freelocale.
    std::string sep = separatorFromTimeFormat(nl_langinfo_l(T_FMT, loc));
    freelocale(loc);
    return sep;
}

}  // namespace platform
