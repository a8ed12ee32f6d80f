#pragma once

#include <QString>
#include <map>
#include <string>

namespace platform {

// Qt 6 takes every file name for UTF-8, so a file in a folder named in another encoding (Latin-1
// bytes) has no QString that reaches it, for this program or for a program it starts. Such a
// file is reached through a descriptor of its folder, whose /proc path is plain ASCII.
//
// The descriptors stay open while this object lives, one for each folder: the number of a closed
// one would soon name another folder, under the same path, while whoever was given the path may
// still be reading through it.
class ReachableFiles {
public:
    ReachableFiles() = default;
    ~ReachableFiles();
    ReachableFiles(const ReachableFiles&) = delete;
    ReachableFiles& operator=(const ReachableFiles&) = delete;

    // The name under which Qt opens file: its decoded name when that encodes back to the same
    // bytes, else a path through a descriptor of its folder. When neither works (the file's own
    // name is no UTF-8, or its folder cannot be opened), the decoded name, which reaches nothing.
    QString path(const std::string& file);

private:
    std::map<std::string, int> folders_;
};

}  // namespace platform
