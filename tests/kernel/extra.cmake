# The button panel lives with the view but belongs to the menus: its tests
# run in the kernel's program, built from its source alone.
if(TARGET test_kernel)
  target_sources(test_kernel PRIVATE ${CMAKE_SOURCE_DIR}/frameplan/view/button_panel.cpp)
endif()
