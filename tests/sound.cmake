add_executable(test_SoundLookup test_SoundLookup.cpp)
target_link_libraries(test_SoundLookup PRIVATE platform GTest::gtest_main)
# It checks the generated sounds, which lie in the tests' own folder.
add_dependencies(test_SoundLookup sounds)
gtest_discover_tests(test_SoundLookup)

add_executable(test_ReachableFiles test_ReachableFiles.cpp)
target_link_libraries(test_ReachableFiles PRIVATE platform GTest::gtest_main)
gtest_discover_tests(test_ReachableFiles)

# Real sound through a test server: each recording test starts a PulseAudio of its own
# (tests/support/SoundServer.h), or skips without one (fails instead with
# TOCALET_REQUIRE_AUDIO=1). Their child tests exist only in the processes they start.
add_executable(test_SoundPlayer test_SoundPlayer.cpp)
target_include_directories(test_SoundPlayer PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_SoundPlayer PRIVATE platform qt_test_main)
add_dependencies(test_SoundPlayer sounds)
gtest_discover_tests(test_SoundPlayer
    DISCOVERY_TIMEOUT 30
    PROPERTIES TIMEOUT 300)

# The program's bell counts heard on the test sound server, and as X bells without one.
tocalet_window_test(test_BellsReal TIMEOUT 120)
target_compile_definitions(test_BellsReal PRIVATE BELL_WATCH="$<TARGET_FILE:reliability_bell_watch>")
add_dependencies(test_BellsReal reliability_bell_watch)
