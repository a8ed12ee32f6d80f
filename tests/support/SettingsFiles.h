#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace support {

// Files as a test writes and reads them past the program's own code: the settings file, above
// all.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

// Nothing when the file is missing or cannot be read, which an empty file is not.
inline std::optional<QByteArray> readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

// A fresh temporary folder standing in for the executable's, so that the settings file beside
// the executable belongs to one test alone. The per-user settings folder ($XDG_CONFIG_HOME) lies
// in it too while it lives, so that a program whose own folder is closed never writes into the
// real home.
class ProgramFolder {
public:
    ProgramFolder()
        : hadConfigHome_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")),
          savedConfigHome_(qgetenv("XDG_CONFIG_HOME")) {
        setConfigHome(dir.filePath(QStringLiteral("config")));
    }
    ~ProgramFolder() {
        if (hadConfigHome_)
            qputenv("XDG_CONFIG_HOME", savedConfigHome_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    static void setConfigHome(const QString& folder) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
    }

    QString exePath() const { return dir.filePath(QStringLiteral("Tocalet")); }
    QString settingsPath() const { return dir.filePath(QStringLiteral("Tocalet.ini")); }
    void writeSettings(const QByteArray& bytes) const { writeFile(settingsPath(), bytes); }
    std::optional<QByteArray> readSettings() const { return readFile(settingsPath()); }

    QTemporaryDir dir;

private:
    bool hadConfigHome_;
    QByteArray savedConfigHome_;
};

}  // namespace support
