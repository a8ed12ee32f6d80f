#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "settings/SettingsFile.h"

namespace platform {

// The largest settings file that is read: far above any real one (a thousand sections take
// about 110 kB), and small enough that a huge file in its place cannot hold up the start.
inline constexpr std::uintmax_t kMaxSettingsBytes = 16 * 1024 * 1024;

// Open: the document of the settings file at path; a missing file gives an empty document.
// Throws SettingsError(openErrorText(path)) when the file exists but cannot be read, is not a
// regular file (a FIFO, a device, a folder) or is larger than kMaxSettingsBytes.
settings::TSettingsFile openSettings(const std::string& path);

// Save: writes the whole document to its path without ever leaving a half-written file in its
// place: a new file beside it is renamed over it. A symlink is written through only to a regular
// file of the user's own; the old file's owner (where this process may give it) and permission
// bits are kept; a read-only file, judged by its mode bits, is not replaced, nor is anything
// but a regular file. Throws SettingsError with
// createErrorText or writeErrorText; a write stopped by the file size limit is the write error
// (SIGXFSZ is held off while writing). Missing folders are not made: see ensureParentFolder.
void saveSettings(const settings::TSettingsFile& file);

// Creates the missing folders above path (mode 0700), so that the first save of the per-user
// file can succeed. Throws SettingsError(createErrorText(path)) when a folder cannot be made.
void ensureParentFolder(const std::string& path);

// The one way a window changes the settings file: opens the file at path, applies change to
// its document, makes the folders above it and saves it. What change leaves alone keeps its
// bytes. Throws SettingsError as openSettings, ensureParentFolder and saveSettings do, and
// whatever change throws; the file is then as it was.
void changeSettings(const std::string& path,
                    const std::function<void(settings::TSettingsFile&)>& change);

}  // namespace platform
