#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ReachableFiles.h"

namespace {

namespace fs = std::filesystem;

std::size_t openDescriptors() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

QByteArray readThroughQt(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(cannot open)");
}

class ReachableFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // QTemporaryDir cannot name what Qt cannot name.
    void TearDown() override {
        for (const auto& folder : made_) fs::remove_all(folder);
    }

    // A file in a folder named by bytes below the temporary folder.
    std::string makeFile(const std::string& folder, const std::string& name,
                         const std::string& text) {
        const fs::path dir = fs::path(QFile::encodeName(dir_.path()).toStdString()) / folder;
        fs::create_directory(dir);
        made_.push_back(dir);
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }

    QTemporaryDir dir_;
    std::vector<fs::path> made_;
};

TEST_F(ReachableFilesTest, AFileQtCanNameIsGivenByItsName) {
    platform::ReachableFiles files;
    const std::string file = makeFile("音", "チャイム.wav", "x");
    const std::size_t before = openDescriptors();
    EXPECT_EQ(files.path(file), QString::fromUtf8(file.c_str()));
    EXPECT_EQ(openDescriptors(), before) << "no folder is held for it";
}

// Each folder keeps its own descriptor: were the first one closed for the second folder, its
// number would come back for that folder, and the first path would read the second's file.
TEST_F(ReachableFilesTest, FilesInLatin1FoldersAreReadThroughQtEachFromItsOwnFolder) {
    const std::size_t before = openDescriptors();
    {
        platform::ReachableFiles files;
        const QString first = files.path(makeFile("caf\xe9", "chimes.wav", "first"));
        const QString second = files.path(makeFile("na\xefve", "chimes.wav", "second"));
        EXPECT_EQ(readThroughQt(first), "first");
        EXPECT_EQ(readThroughQt(second), "second");
        EXPECT_EQ(files.path(makeFile("caf\xe9", "other.wav", "other")).section('/', 0, -2),
                  first.section('/', 0, -2))
            << "one descriptor for each folder";
    }
    EXPECT_EQ(openDescriptors(), before) << "the descriptors close with the object";
}

}  // namespace
