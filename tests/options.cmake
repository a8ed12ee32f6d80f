# The options dialog: its sound path rule, its spin edits, the dialog itself, and the dialog in
# the running program.
add_executable(test_SoundPath test_SoundPath.cpp)
target_link_libraries(test_SoundPath PRIVATE settings GTest::gtest_main)
gtest_discover_tests(test_SoundPath)

tocalet_widget_test(test_SpinEdit)
tocalet_widget_test(test_OptionsDialog)

# The dialog in the running program.
tocalet_window_test(test_OptionsReal)
