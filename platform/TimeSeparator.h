#pragma once

#include <string>
#include <string_view>

namespace platform {

// The regional time separator in a strftime time format (LC_TIME's T_FMT): the text between
// the hour and the minute fields. A format that writes units after each field instead of a
// separator ("%H時%M分%S秒") gives ":"; so does one without hour and minute fields.
std::string separatorFromTimeFormat(std::string_view format);

// The separator of a locale's LC_TIME, "" meaning the user's environment. A locale that cannot
// be loaded gives ":".
std::string regionalTimeSeparator(const char* localeName = "");

}  // namespace platform
