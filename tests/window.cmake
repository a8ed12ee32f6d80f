# Tests of the real program in a real window: they need the X server and window manager that
# the test command starts.
add_executable(test_Window test_Window.cpp)
target_include_directories(test_Window PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_Window PRIVATE qt_test_main)
add_dependencies(test_Window Tocalet)
gtest_discover_tests(test_Window DISCOVERY_TIMEOUT 30 PROPERTIES RUN_SERIAL TRUE)

add_executable(test_WindowStyles test_WindowStyles.cpp)
target_include_directories(test_WindowStyles PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_WindowStyles PRIVATE qt_test_main)
add_dependencies(test_WindowStyles Tocalet)
gtest_discover_tests(test_WindowStyles DISCOVERY_TIMEOUT 30 PROPERTIES RUN_SERIAL TRUE)
