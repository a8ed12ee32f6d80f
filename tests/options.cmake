# The options dialog: its spin edits, the dialog itself, and the dialog in the running program.
# Its sound path rule is among the portable tests.
tocalet_widget_test(test_SpinEdit)
tocalet_widget_test(test_OptionsDialog)

# The dialog in the running program.
tocalet_window_test(test_OptionsReal)
