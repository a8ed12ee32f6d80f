#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QString>
#include <cstdlib>
#include <string>

#include "support/Tools.h"

namespace support {

// A test that only a parent test runs, in a child process it has prepared (another
// environment, a leak checker, a copy of the executable elsewhere). It is registered only when
// TOCALET_TEST_CHILD names it, so a listing of the tests, and so CTest, never sees it.
template <class Fixture, class Factory>
bool registerChildTest(const char* suite, const char* name, Factory factory) {
    const char* wanted = std::getenv("TOCALET_TEST_CHILD");
    if (wanted == nullptr || std::string(suite) + "." + name != wanted) return false;
    ::testing::RegisterTest(suite, name, nullptr, nullptr, __FILE__, __LINE__,
                            [factory]() -> Fixture* { return factory(); });
    return true;
}

// Runs the child test SUITE.NAME of the program (by default this test executable) in the
// given environment; it passed when it ended by itself with status 0 and said so.
inline ChildRun runChildTest(const QString& test, QProcessEnvironment env, int timeoutMs,
                             const QString& program = {}) {
    env.insert(QStringLiteral("TOCALET_TEST_CHILD"), test);
    ChildOptions options;
    options.env = env;
    options.timeoutMs = timeoutMs;
    options.mergeErrors = true;
    return runChild(program.isEmpty() ? QCoreApplication::applicationFilePath() : program,
                    {QStringLiteral("--gtest_filter=") + test}, options);
}

inline bool passedAlone(const ChildRun& run) {
    return run.ended && run.exitCode == 0 && run.output.contains("[  PASSED  ] 1 test.");
}

}  // namespace support
