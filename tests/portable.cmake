# Tests of core/ and settings/ alone: built for Windows as well, where they run under wine.
function(tocalet_portable_test name)
    add_executable(${name} ${name}.cpp)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest_main)
    # Under wine, listing the tests can be the first start of the wine server.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

tocalet_portable_test(test_Stopwatch core)
tocalet_portable_test(test_Alarms core)
tocalet_portable_test(test_Remaining core)
tocalet_portable_test(test_Contrast core)
tocalet_portable_test(test_SettingsFile settings)
tocalet_portable_test(test_CompanionPath settings)
tocalet_portable_test(test_SoundPath settings)
tocalet_portable_test(test_Utf8Path settings)
tocalet_portable_test(test_StageRules core)
