# The button panel lives with the view but belongs to the menus: its tests
# run in the kernel's program, built from its source alone.
if(TARGET test_kernel)
  target_sources(test_kernel PRIVATE ${CMAKE_SOURCE_DIR}/frameplan/view/button_panel.cpp)
endif()

# Picture driver for the kernel's golden PNGs (tests/e2e/kernel_*.test.sh).
add_executable(kernel_pictures ${CMAKE_CURRENT_LIST_DIR}/tools/kernel_pictures.cpp
                               ${CMAKE_SOURCE_DIR}/frameplan/view/button_panel.cpp)
target_link_libraries(kernel_pictures PRIVATE fp_kernel)
