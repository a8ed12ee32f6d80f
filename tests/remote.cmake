# The program driven from other processes: its session-bus interface, the command line, the
# taskbar's progress and desktop notifications, on the session bus the test command starts.
find_package(Qt6 REQUIRED COMPONENTS DBus)
tocalet_window_test(test_RemoteControl TIMEOUT 300 Qt6::DBus)
# The desktop entry whose actions the test runs as a launcher would.
target_compile_definitions(test_RemoteControl PRIVATE
    TOCALET_DESKTOP_ENTRY="${PROJECT_SOURCE_DIR}/resources/desktop/org.tocalet.Tocalet.desktop")
# The tests call the program through a proxy generated from the interface file that its adaptor
# is generated from.
set(bus_proxy)
qt_add_dbus_interface(bus_proxy ${TOCALET_BUS_INTERFACE} Tocalet1Proxy)
target_sources(test_RemoteControl PRIVATE ${bus_proxy})
target_include_directories(test_RemoteControl PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
find_package(Qt6 REQUIRED COMPONENTS Xml)
target_link_libraries(test_RemoteControl PRIVATE Qt6::Xml)
target_compile_definitions(test_RemoteControl PRIVATE
    TOCALET_BUS_INTERFACE="${TOCALET_BUS_INTERFACE}")

# One strip per settings file, started again from the command line and from the desktop entry,
# which the test launches with its bus service file as a desktop would.
tocalet_window_test(test_OneStrip TIMEOUT 300 Qt6::DBus)
target_compile_definitions(test_OneStrip PRIVATE
    TOCALET_DESKTOP_ENTRY="${PROJECT_SOURCE_DIR}/resources/desktop/org.tocalet.Tocalet.desktop"
    TOCALET_BUS_SERVICE_TEMPLATE="${PROJECT_SOURCE_DIR}/resources/desktop/org.tocalet.Tocalet.service.in")

# The bus check the program makes before Qt touches the bus, against a real daemon and sockets
# that behave as wedged or closing ones.
add_executable(test_BusProbe test_BusProbe.cpp)
target_include_directories(test_BusProbe PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_BusProbe PRIVATE platform qt_test_main)
gtest_discover_tests(test_BusProbe DISCOVERY_TIMEOUT 30)
# A hung or foreign owner of the program's bus name.
target_compile_definitions(test_RemoteControl PRIVATE
    TOCALET_BUS_NAME_OWNER="${CMAKE_CURRENT_SOURCE_DIR}/support/bus_name_owner.py")

# The network view of the built program, reached on the loopback addresses.
find_package(Qt6 REQUIRED COMPONENTS Network WebSockets)
tocalet_window_test(test_NetworkViewReal TIMEOUT 300 Qt6::DBus Qt6::Network Qt6::WebSockets settings)
