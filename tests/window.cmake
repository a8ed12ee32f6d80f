find_package(X11 REQUIRED)
tocalet_window_test(test_Window X11::X11)
tocalet_window_test(test_WindowStyles)
# The starts under load keep every processor busy on purpose, so they run alone.
tocalet_window_test(test_WindowPlace TIMEOUT 600 SERIAL "RealWindowPlaceUnderLoad.*")
tocalet_window_test(test_AudienceWindowReal TIMEOUT 300)
