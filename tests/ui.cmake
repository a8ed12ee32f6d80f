add_executable(test_Unit1 test_Unit1.cpp)
target_include_directories(test_Unit1 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_Unit1 PRIVATE ui qt_test_main)
gtest_discover_tests(test_Unit1 DISCOVERY_TIMEOUT 30)

add_executable(test_ErrorBox test_ErrorBox.cpp)
target_include_directories(test_ErrorBox PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_ErrorBox PRIVATE ui qt_test_main)
gtest_discover_tests(test_ErrorBox DISCOVERY_TIMEOUT 30)
