add_executable(test_Help test_Help.cpp)
target_include_directories(test_Help PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_Help PRIVATE ui GTest::gtest_main)
gtest_discover_tests(test_Help)

# The About box and the real engine need the built help (resources/help) and its version.
if(NOT TARGET tocalet_help)
    return()
endif()

tocalet_widget_test(test_AboutBox)
target_compile_definitions(test_AboutBox
                           PRIVATE TOCALET_MAJOR_MINOR="${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")

# The full-text search and the index of the built help, read through Qt Help itself.
find_package(Qt6 REQUIRED COMPONENTS Help Xml Test)
add_executable(test_HelpSearch test_HelpSearch.cpp)
target_link_libraries(test_HelpSearch PRIVATE qt_test_main Qt6::Help Qt6::Xml Qt6::Test)
target_compile_definitions(test_HelpSearch
                           PRIVATE TOCALET_MAIN_LAYOUT="${PROJECT_SOURCE_DIR}/resources/StripWindow.ui")
add_dependencies(test_HelpSearch tocalet_help)
gtest_discover_tests(test_HelpSearch DISCOVERY_TIMEOUT 30)

# The real help engine with the built help; the window tests need the X server and window
# manager that the test command starts. The engine's collection copy is read through SQLite.
find_package(Qt6 REQUIRED COMPONENTS Sql)
add_executable(test_HelpReal test_HelpReal.cpp)
target_include_directories(test_HelpReal PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_HelpReal PRIVATE ui qt_test_main Qt6::Sql)
target_compile_definitions(test_HelpReal PRIVATE QHELPGENERATOR="${QHELPGENERATOR_EXECUTABLE}")
add_dependencies(test_HelpReal tocalet_help)
gtest_discover_tests(test_HelpReal DISCOVERY_TIMEOUT 30)
