#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Where bare sound names are looked for.
struct SoundFolders {
    std::string exeDir;       // the executable's folder; empty when unknown
    std::string xdgDataDirs;  // the value of $XDG_DATA_DIRS; empty when unset
    // $XDG_DATA_HOME, or "$HOME/.local/share" when that is unset, empty or relative; empty
    // when neither is known
    std::string dataHome;
};

// The folders of exePath and the current $XDG_DATA_HOME and $XDG_DATA_DIRS.
SoundFolders foldersFromEnvironment(const std::string& exePath);

// The file to play for name. A name containing "/" is a path and is used as it is. A bare name
// is looked for beside the executable, then in the installed data folder
// (exeDir/../share/tocalet/sounds), then in "sounds" below the user's data folder and below
// each folder of $XDG_DATA_DIRS ("/usr/local/share:/usr/share" when unset or empty); the first
// place where isFile holds wins. Empty when the name is empty or not found.
std::string resolveSoundFile(const std::string& name, const SoundFolders& folders,
                             const std::function<bool(const std::string&)>& isFile);

// True when path is a regular file that the sound effect can load without stalling and play: a
// RIFF WAVE with a "fmt " chunk for PCM (format 1) of 8, 16, 24 or 32 bits, 1 to 8 channels and
// 8 000 to 384 000 frames a second (at most 3 072 000 bytes a second as played, 24-bit going out
// as 16-bit), followed by a non-empty "data" chunk of whole frames that the file holds in full,
// with no other chunk of more than 16 KB (its 8-byte header included) before it. The decoder
// waits forever for data that a short file lacks and on a larger chunk that it has to skip; it
// does not skip the pad byte after an odd-sized chunk; it refuses IEEE float; other rates, channel
// counts and sizes crash the process or play silence. All of these are refused here.
bool isRiffWave(const std::string& path);

// Where browsing for a sound starts: soundDir while a folder is known, else the system's sounds
// (/usr/share/sounds) where it has them, else the home folder.
std::string browseStartFolder(const std::string& soundDir);

// What libpulse reads to find its server.
struct PulseEnvironment {
    std::string server;         // $PULSE_SERVER
    std::string runtimePath;    // $PULSE_RUNTIME_PATH
    std::string xdgRuntimeDir;  // $XDG_RUNTIME_DIR
};

PulseEnvironment pulseEnvironmentFromProcess();

// The local sockets on which a PulseAudio server for env would answer, in the order libpulse
// tries them. nullopt when $PULSE_SERVER names a network server: only connecting can tell.
std::optional<std::vector<std::string>> pulseServerSockets(const PulseEnvironment& env);

}  // namespace platform
