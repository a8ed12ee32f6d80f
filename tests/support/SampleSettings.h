#pragma once

#include <string_view>

#include "settings/SettingsFile.h"
#include "settings/TocaletSettings.h"

// The file that the options dialog's first OK and a later close request write, through the
// program's own schema.
namespace sample {

// What the options dialog's OK writes for 5:00 ringing, 8:00 silent, 10:00 ringing, slot 3 unset.
inline void writeOptionsOk(settings::TSettingsFile& file) {
    settings::writeOptions(file, {{{5, 0, true}, {8, 0, false}, {10, 0, true}, {0, 0, false}}},
                           "C:\\WINDOWS\\Media\\chimes.wav");
}

// What a close request writes for a window at 640, 20 of 300 by 80, stay-on-top on.
inline void writeCloseRequest(settings::TSettingsFile& file) {
    settings::writeWindow(file, {.Left = 640,
                                 .Top = 20,
                                 .Width = 300,
                                 .Height = 80,
                                 .StayOnTop = true,
                                 .pumBsNone = false});
}

inline constexpr std::string_view closeRequestFile =
    "[Window]\r\nLeft=640\r\nTop=20\r\nWidth=300\r\nHeight=80\r\nStayOnTop=1\r\npumBsNone=0\r\n"
    "\r\n";

inline constexpr std::string_view sampleFile =
    "[Alarm0]\r\nMin=5\r\nSec=0\r\nChk=1\r\n\r\n"
    "[Alarm1]\r\nMin=8\r\nSec=0\r\nChk=0\r\n\r\n"
    "[Alarm2]\r\nMin=10\r\nSec=0\r\nChk=1\r\n\r\n"
    "[Alarm3]\r\nMin=0\r\nSec=0\r\nChk=0\r\n\r\n"
    "[Config]\r\nSound=C:\\WINDOWS\\Media\\chimes.wav\r\n\r\n"
    "[Window]\r\nLeft=640\r\nTop=20\r\nWidth=300\r\nHeight=80\r\nStayOnTop=1\r\npumBsNone=0\r\n"
    "\r\n";

}  // namespace sample
