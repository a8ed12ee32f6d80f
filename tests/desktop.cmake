# The program on the desktop: accessible names and alerts, the keyboard, the help an installed
# copy finds, and size limits at any screen scale.
add_executable(test_OuterFrame test_OuterFrame.cpp)
target_link_libraries(test_OuterFrame PRIVATE platform GTest::gtest_main)
gtest_discover_tests(test_OuterFrame)

add_executable(test_Desktop test_Desktop.cpp)
target_include_directories(test_Desktop PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_Desktop PRIVATE ui qt_test_main)
gtest_discover_tests(test_Desktop DISCOVERY_TIMEOUT 30)

# The real program at a screen scale of 2 and driven by keys, on an X server of its own.
add_executable(test_DesktopReal test_DesktopReal.cpp)
target_include_directories(test_DesktopReal PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_DesktopReal PRIVATE qt_test_main)
add_dependencies(test_DesktopReal Tocalet)
gtest_discover_tests(test_DesktopReal DISCOVERY_TIMEOUT 30)

# The alert a firing raises, seen as Qt's accessibility bridge sees it: the test starts a private
# session bus and the accessibility bus (at-spi2-core) on an X server of its own.
add_executable(test_AccessibleAlert test_AccessibleAlert.cpp)
target_include_directories(test_AccessibleAlert PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_AccessibleAlert PRIVATE ui Qt6::Test GTest::gtest)
target_compile_definitions(test_AccessibleAlert
                           PRIVATE ATSPI_EVENTS="${CMAKE_CURRENT_SOURCE_DIR}/atspi_events.py")
gtest_discover_tests(test_AccessibleAlert DISCOVERY_TIMEOUT 30)

# The window's style options changed in place.
add_executable(test_WindowStyle test_WindowStyle.cpp)
target_link_libraries(test_WindowStyle PRIVATE platform qt_test_main)
gtest_discover_tests(test_WindowStyle DISCOVERY_TIMEOUT 30)
# Its help window beside the strip needs the built help.
if(TARGET tocalet_help)
    add_dependencies(test_DesktopReal tocalet_help)
endif()
