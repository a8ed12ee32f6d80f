// The settings document at sizes far beyond the program's own file: open, read every key, write
// every key and save, at several numbers of sections, to show how each step grows.
// usage: settings_scale [SECTIONS...]   (default 1000 5000 10000 20000)
// Prints a markdown table. Each section holds five keys, about 120 bytes, so 10,000 sections
// make a file of about 1.2 MB.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/SettingsStorage.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Shared by the file maker, the read and write loops and the per-key division, so the table's
// averages stay right when this changes.
constexpr int kKeys = 5;

std::string sectionName(int i) { return "Section" + std::to_string(i); }
std::string keyName(int k) { return "Key" + std::to_string(k); }

// Lines end in CR LF, so the file must be written in binary mode. Each value carries its section
// and key number, such as value-7-3, so no two are alike and none is empty, which the read loop
// counts on.
std::string fileText(int sections) {
    std::string text;
    for (int i = 0; i < sections; ++i) {
        text += '[' + sectionName(i) + "]\r\n";
        for (int k = 0; k < kKeys; ++k)
            text += keyName(k) + "=value-" + std::to_string(i) + '-' + std::to_string(k) + "\r\n";
        text += "\r\n";
    }
    return text;
}

// Times each call of f separately and takes the middle of the sorted times, so one disturbed run
// does not move the figure: 9, 4 and 5 ms give 5. An even number of runs gives the upper of the
// two middle times. runs must be at least 1, since an empty list has no middle.
template <class F>
double medianMs(int runs, F&& f) {
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = Clock::now();
        f();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {1000, 5000, 10000, 20000};

    // The process id in the name keeps two runs at the same time out of each other's file.
    const fs::path dir =
        fs::temp_directory_path() / ("settings_scale." + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path path = dir / "Tocalet.ini";
    constexpr int kRuns = 3;

    std::puts(
        "| sections | file | open | read every key | per read | write every key | "
        "per write | save | start-up reads |");
    std::puts("|---:|---:|---:|---:|---:|---:|---:|---:|---:|");
    for (int n : sizes) {
        const std::string text = fileText(n);
        // The stream is a temporary that closes at the end of this statement, so the whole text
        // has been handed over before the file is opened below. Each size overwrites the file of
        // the one before.
        std::ofstream(path, std::ios::binary) << text;
        const double keys = static_cast<double>(n) * kKeys;

        // The document dies inside the lambda, so its destruction is part of the time.
        const double open = medianMs(kRuns, [&] {
            const settings::TSettingsFile f = platform::openSettings(path.string());
        });
        settings::TSettingsFile doc = platform::openSettings(path.string());
        std::size_t found = 0;
        const double read = medianMs(kRuns, [&] {
            // Starting from 0 in each run leaves the count of one pass, not the sum of all runs.
            found = 0;
            for (int i = 0; i < n; ++i)
                for (int k = 0; k < kKeys; ++k)
                    found += !doc.ReadString(sectionName(i), keyName(k), "").empty();
        });
        // Only the first run replaces the generated values; the later ones write "new" over "new".
        const double write = medianMs(kRuns, [&] {
            for (int i = 0; i < n; ++i)
                for (int k = 0; k < kKeys; ++k) doc.WriteString(sectionName(i), keyName(k), "new");
        });
        const double save = medianMs(kRuns, [&] { platform::saveSettings(doc); });
        // What the program itself asks at start-up: 13 alarm and sound reads, 7 window reads.
        const double startup = medianMs(kRuns, [&] {
            // fileText makes none of the sections asked for here, so this times one open plus
            // lookups that have to miss among n sections.
            const settings::TSettingsFile f = platform::openSettings(path.string());
            for (int s = 0; s < 4; ++s) {
                const std::string section = "Alarm" + std::to_string(s);
                found += f.ReadInteger(section, "Min", 0) + f.ReadInteger(section, "Sec", 0) +
                         f.ReadBool(section, "Chk", false);
            }
            found += f.ReadString("Config", "Sound", "chimes.wav").size();
            for (const char* key : {"Left", "Top", "Width", "Height", "Color"})
                found += static_cast<std::size_t>(f.ReadInteger("Window", key, 0));
            found +=
                f.ReadBool("window", "StayOnTop", false) + f.ReadBool("window", "pumBsNone", 0);
        });
        if (found == 0) std::fputs("no key was found\n", stderr);
        // Milliseconds times 1e6 are nanoseconds: 10,000 sections are 50,000 keys, so a pass of 5
        // ms prints as 100 ns per key.
        std::printf(
            "| %d | %.2f MB | %.1f ms | %.1f ms | %.0f ns | %.1f ms | %.0f ns | %.1f ms | %.1f ms "
            "|\n",
            n, static_cast<double>(text.size()) / 1e6, open, read, read * 1e6 / keys, write,
            write * 1e6 / keys, save, startup);
        // Shows each row as soon as it is measured, even when the output goes to a pipe.
        std::fflush(stdout);
    }
    fs::remove_all(dir);
    return 0;
}
