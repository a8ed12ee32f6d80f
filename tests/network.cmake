# The network view of the real program against bad clients and load, on the loopback addresses.
tocalet_window_test(test_NetworkAbuse TIMEOUT 600 Qt6::DBus)
