find_package(X11 REQUIRED)
tocalet_window_test(test_Window X11::X11)
tocalet_window_test(test_WindowStyles)
tocalet_window_test(test_WindowPlace TIMEOUT 600)
