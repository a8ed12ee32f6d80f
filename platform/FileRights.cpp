/*
 * Judges write access by a single permission class, the first that fits of owner, group and
 * others.
 */
#include "platform/FileRights.h"

#include <unistd.h>

#include <vector>

namespace platform {

namespace {

bool inGroup(gid_t gid) {
    // Tested apart, because getgroups need not list the effective group.
    if (gid == ::getegid()) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int n = ::getgroups(count, groups.data());
    for (int i = 0; i < n; ++i)
        if (groups[static_cast<std::size_t>(i)] == gid) return true;
    return false;
}

}  // namespace

bool mayWrite(const struct stat& st) {
    const uid_t user = ::geteuid();
    if (user == 0 && S_ISREG(st.st_mode)) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    // The owner's bit decides alone: with mode 0466 the owner is refused.
    if (st.st_uid == user) return (st.st_mode & S_IWUSR) != 0;
    if (inGroup(st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

}  // namespace platform
