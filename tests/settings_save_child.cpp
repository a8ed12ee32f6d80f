// Opens or saves a settings file in a process of its own, so that tests can run it as another
// user or under a file size limit. Prints "opened", "saved" or the error text.

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/SettingsStorage.h"

namespace {

// Status 2 means bad arguments, apart from 1 for a settings error and 3 for a limit that could not
// be set.
int usage() {
    std::fputs(
        "usage: settings_save_child [--fsize BYTES] [--memory BYTES] [--ignore-xfsz] open PATH\n"
        "       settings_save_child [--fsize BYTES] [--memory BYTES] [--ignore-xfsz] save PATH "
        "VALUE_BYTES\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int i = 1;
    // Options come first; the loop leaves i at the command.
    for (; i < argc && std::string_view(argv[i]).starts_with("--"); ++i) {
        const std::string_view option = argv[i];
        // A write past the file size limit raises SIGXFSZ, which ends the process by default; with
        // the signal ignored, the write fails with EFBIG and the program runs on.
        if (option == "--ignore-xfsz") {
            ::signal(SIGXFSZ, SIG_IGN);
        } else if (option == "--memory" && i + 1 < argc) {
            const rlim_t bytes = std::strtoull(argv[++i], nullptr, 10);
            const rlimit limit{bytes, bytes};
            if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
        } else if (option == "--fsize" && i + 1 < argc) {
            const rlim_t bytes = std::strtoull(argv[++i], nullptr, 10);
            const rlimit limit{bytes, bytes};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
        } else {
            // --memory or --fsize as the last argument, with no value, also ends here.
            return usage();
        }
    }
    if (argc - i < 2) return usage();
    const std::string_view command = argv[i];
    const std::string path = argv[i + 1];
    try {
        // The limits are already in force here, and the file is opened before the command is
        // checked.
        settings::TSettingsFile file = platform::openSettings(path);
        if (command == "open" && argc - i == 2) {
            std::fputs("opened", stdout);
        } else if (command == "save" && argc - i == 3) {
            // The argument sets the length: 5000 stores a Sound of 5000 bytes, enough to carry the
            // save past a smaller --fsize.
            file.WriteString("Config", "Sound", std::string(std::stoul(argv[i + 2]), 'x'));
            platform::saveSettings(file);
            std::fputs("saved", stdout);
        } else {
            return usage();
        }
    } catch (const settings::SettingsError& e) {
        std::fputs(e.what(), stdout);
        return 1;
    }
    return 0;
}
