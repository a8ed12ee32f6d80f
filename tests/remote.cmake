# The program driven from other processes: its session-bus interface, the command line, the
# taskbar's progress and desktop notifications, on the session bus the test command starts.
find_package(Qt6 REQUIRED COMPONENTS DBus)
tocalet_window_test(test_RemoteControl TIMEOUT 300 Qt6::DBus)
# The desktop entry whose actions the test runs as a launcher would.
target_compile_definitions(test_RemoteControl PRIVATE
    TOCALET_DESKTOP_ENTRY="${PROJECT_SOURCE_DIR}/resources/desktop/org.tocalet.Tocalet.desktop")
