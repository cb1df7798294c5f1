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

# The SDL2 backend on SDL's dummy video driver: its own program, since it
# opens the (invisible) window once for the whole process.
add_executable(test_device_sdl ${CMAKE_SOURCE_DIR}/tests/device/sdl/sdl_events_test.cpp)
target_link_libraries(test_device_sdl PRIVATE fp_device GTest::gtest GTest::gtest_main)
gtest_discover_tests(test_device_sdl WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_MODE PRE_TEST
                     PROPERTIES LABELS device)
