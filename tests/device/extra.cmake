# Driver programs of the device tests: devdemo draws through the device table
# and echoes the keys it reads; wmclose sends an X close request (window
# smoke test).
add_executable(devdemo ${CMAKE_SOURCE_DIR}/tests/device/tools/devdemo.cpp)
target_link_libraries(devdemo PRIVATE fp_device)
set_target_properties(devdemo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

find_package(X11 REQUIRED)
add_executable(wmclose ${CMAKE_SOURCE_DIR}/tests/device/tools/wmclose.cpp)
target_link_libraries(wmclose PRIVATE X11::X11)
set_target_properties(wmclose PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
