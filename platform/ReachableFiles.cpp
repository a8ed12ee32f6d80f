/*
 * Finds a name by which Qt can open a file given as raw bytes: the decoded name where it survives
 * a round trip, else a path through a folder descriptor kept in folders_.
 */
#include "platform/ReachableFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>

namespace platform {

ReachableFiles::~ReachableFiles() {
    for (const auto& [folder, fd] : folders_) ::close(fd);
}

QString ReachableFiles::path(const std::string& file) {
    const QString name = QFile::decodeName(QByteArray::fromStdString(file));
    if (QFile::encodeName(name).toStdString() == file) return name;
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos) return name;
    const QByteArray base = QByteArray::fromStdString(file.substr(slash + 1));
    if (QFile::encodeName(QFile::decodeName(base)) != base) return name;

    const std::string folder = slash == 0 ? "/" : file.substr(0, slash);
    auto known = folders_.find(folder);
    if (known == folders_.end()) {
        const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return name;
        known = folders_.emplace(folder, fd).first;
    }
    // With process 42 and descriptor 7, b.wav becomes /proc/42/fd/7/b.wav. The number, unlike
    // /proc/self, means the same folder to another process that opens the path.
    return QStringLiteral("/proc/%1/fd/%2/").arg(::getpid()).arg(known->second) +
           QFile::decodeName(base);
}

}  // namespace platform
