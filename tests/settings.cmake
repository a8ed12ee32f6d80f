# Opens or saves a settings file in a process of its own: as another user, under a size limit.
add_executable(settings_save_child settings_save_child.cpp)
target_link_libraries(settings_save_child PRIVATE platform)

add_executable(test_SettingsStorage test_SettingsStorage.cpp)
target_include_directories(test_SettingsStorage PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_SettingsStorage PRIVATE platform Qt6::Test GTest::gtest_main)
target_compile_definitions(test_SettingsStorage
                           PRIVATE SETTINGS_SAVE_CHILD="$<TARGET_FILE:settings_save_child>")
add_dependencies(test_SettingsStorage settings_save_child)
gtest_discover_tests(test_SettingsStorage)

add_executable(test_SettingsLocation test_SettingsLocation.cpp)
target_link_libraries(test_SettingsLocation PRIVATE platform GTest::gtest_main)
gtest_discover_tests(test_SettingsLocation)

add_executable(test_Presets test_Presets.cpp)
target_include_directories(test_Presets PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_Presets PRIVATE settings GTest::gtest_main)
gtest_discover_tests(test_Presets)
