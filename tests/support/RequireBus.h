#pragma once

#include <QDBusConnection>

#include "support/RealProgram.h"

// Skips a test that needs the real program on a session bus without one, unless the test
// command demands one: the test process's own display and bus, as REQUIRE_DISPLAY starts them.
#define REQUIRE_BUS()                                                         \
    do {                                                                      \
        REQUIRE_DISPLAY();                                                    \
        if (!QDBusConnection::sessionBus().isConnected()) {                   \
            if (qEnvironmentVariable("TOCALET_REQUIRE_DBUS") == "1")          \
                FAIL() << "no session bus at DBUS_SESSION_BUS_ADDRESS";       \
            GTEST_SKIP() << "needs a session bus (DBUS_SESSION_BUS_ADDRESS)"; \
        }                                                                     \
    } while (0)
