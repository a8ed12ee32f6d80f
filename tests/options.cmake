# The options dialog: its sound path rule, its spin edits, the dialog itself, and the dialog in
# the running program.
add_executable(test_SoundPath test_SoundPath.cpp)
target_link_libraries(test_SoundPath PRIVATE settings GTest::gtest_main)
gtest_discover_tests(test_SoundPath)

add_executable(test_SpinEdit test_SpinEdit.cpp)
target_link_libraries(test_SpinEdit PRIVATE ui qt_test_main)
gtest_discover_tests(test_SpinEdit DISCOVERY_TIMEOUT 30)

add_executable(test_Unit2 test_Unit2.cpp)
target_include_directories(test_Unit2 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_Unit2 PRIVATE ui qt_test_main)
gtest_discover_tests(test_Unit2 DISCOVERY_TIMEOUT 30)

# The dialog in the running program: needs the X server and window manager that the test
# command starts.
add_executable(test_OptionsReal test_OptionsReal.cpp)
target_include_directories(test_OptionsReal PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_OptionsReal PRIVATE qt_test_main)
add_dependencies(test_OptionsReal Tocalet)
gtest_discover_tests(test_OptionsReal DISCOVERY_TIMEOUT 30 PROPERTIES RUN_SERIAL TRUE)
