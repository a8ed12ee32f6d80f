# Reliability: settings faults made for real, hostile files, a simulated week, clock jumps. The
# long runs are shorter under the sanitizers, which TOCALET_SANITIZED tells the tests.
set(reliability_sanitized "TOCALET_SANITIZED=$<BOOL:${TOCALET_SANITIZE}>")

add_executable(test_ReliabilitySettingsFile test_ReliabilitySettingsFile.cpp)
target_link_libraries(test_ReliabilitySettingsFile PRIVATE platform GTest::gtest_main)
target_compile_definitions(test_ReliabilitySettingsFile PRIVATE ${reliability_sanitized})
gtest_discover_tests(test_ReliabilitySettingsFile PROPERTIES TIMEOUT 300)

# The real program under faults: it needs the X server and window manager of the test command,
# and the settings child for the library's own full-disk error.
tocalet_window_test(test_ReliabilitySettings TIMEOUT 300)
target_compile_definitions(test_ReliabilitySettings
                           PRIVATE SETTINGS_SAVE_CHILD="$<TARGET_FILE:settings_save_child>")
add_dependencies(test_ReliabilitySettings settings_save_child)

add_executable(test_ReliabilitySoak test_ReliabilitySoak.cpp)
target_include_directories(test_ReliabilitySoak PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_ReliabilitySoak PRIVATE ui qt_test_main)
target_compile_definitions(test_ReliabilitySoak PRIVATE ${reliability_sanitized}
                           LSAN_SUPPRESSIONS="${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
gtest_discover_tests(test_ReliabilitySoak DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 600)

add_executable(reliability_clock_probe reliability_clock_probe.cpp)
target_link_libraries(reliability_clock_probe PRIVATE platform)

tocalet_window_test(test_ReliabilityClock TIMEOUT 300)
target_compile_definitions(test_ReliabilityClock
                           PRIVATE CLOCK_PROBE="$<TARGET_FILE:reliability_clock_probe>")
add_dependencies(test_ReliabilityClock reliability_clock_probe)

# The program with a sound server of the test's own, killed and started again; bells on the X
# server show its beeps.
find_package(X11 REQUIRED)
add_executable(reliability_bell_watch reliability_bell_watch.cpp)
target_link_libraries(reliability_bell_watch PRIVATE X11::X11)

tocalet_window_test(test_ReliabilitySound TIMEOUT 120)
target_compile_definitions(test_ReliabilitySound
                           PRIVATE BELL_WATCH="$<TARGET_FILE:reliability_bell_watch>"
                           ${reliability_sanitized}
                           LSAN_SUPPRESSIONS="${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
add_dependencies(test_ReliabilitySound reliability_bell_watch)

# The program told to end by SIGTERM, SIGHUP and SIGINT, with its help engine running.
tocalet_window_test(test_TermSignals TIMEOUT 120)
