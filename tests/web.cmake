# The network view's pages in Debian's headless Chromium, driven through chromedriver, against
# the built program serving them on 127.0.0.1.
find_package(Qt6 REQUIRED COMPONENTS DBus Network)
tocalet_window_test(test_WebPages TIMEOUT 600 Qt6::DBus Qt6::Network core)
