add_executable(test_Stopwatch test_Stopwatch.cpp)
target_link_libraries(test_Stopwatch PRIVATE core GTest::gtest_main)
gtest_discover_tests(test_Stopwatch)

add_executable(test_TimeSeparator test_TimeSeparator.cpp)
target_link_libraries(test_TimeSeparator PRIVATE platform GTest::gtest_main)
gtest_discover_tests(test_TimeSeparator)

add_executable(test_Alarms test_Alarms.cpp)
target_link_libraries(test_Alarms PRIVATE core GTest::gtest_main)
gtest_discover_tests(test_Alarms)

add_executable(test_Remaining test_Remaining.cpp)
target_link_libraries(test_Remaining PRIVATE core GTest::gtest_main)
gtest_discover_tests(test_Remaining)

add_executable(test_Contrast test_Contrast.cpp)
target_link_libraries(test_Contrast PRIVATE core GTest::gtest_main)
gtest_discover_tests(test_Contrast)

add_executable(test_TickTimer test_TickTimer.cpp)
target_link_libraries(test_TickTimer PRIVATE platform qt_test_main)
gtest_discover_tests(test_TickTimer)
