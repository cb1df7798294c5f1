# Driver programs of the device tests: devdemo draws through the device table
# and echoes the keys it reads; wmclose sends an X close request (window
# smoke test).
add_executable(devdemo ${CMAKE_SOURCE_DIR}/tests/device/tools/devdemo.cpp)
target_link_libraries(devdemo PRIVATE fp_device)
set_target_properties(devdemo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_options(devdemo PRIVATE ${KALVORA_WINDOW_MODULE_EXPORTS})

# The programs here that open the window load the window module from their
# own directory, as frameplan does.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/tests/libframeplan-sdl.so
                   COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:frameplan-sdl> ${CMAKE_BINARY_DIR}/tests/
                   DEPENDS frameplan-sdl)
add_custom_target(device_window_module ALL DEPENDS ${CMAKE_BINARY_DIR}/tests/libframeplan-sdl.so)
add_dependencies(devdemo device_window_module)

find_package(X11 REQUIRED)
add_executable(wmclose ${CMAKE_SOURCE_DIR}/tests/device/tools/wmclose.cpp)
target_link_libraries(wmclose PRIVATE X11::X11)
set_target_properties(wmclose PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

# The SDL2 backend on SDL's dummy video driver: its own program, since it
# opens the (invisible) window once for the whole process.
add_executable(test_device_sdl ${CMAKE_SOURCE_DIR}/tests/device/sdl/sdl_events_test.cpp)
target_link_libraries(test_device_sdl PRIVATE fp_device PkgConfig::SDL2 GTest::gtest GTest::gtest_main)
target_link_options(test_device_sdl PRIVATE ${KALVORA_WINDOW_MODULE_EXPORTS})
add_dependencies(test_device_sdl device_window_module)
gtest_discover_tests(test_device_sdl WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_MODE PRE_TEST
                     PROPERTIES LABELS device)
