# Extra programs and tests of the view module. Each engineer's entries stay
# in their own block.

# ---- view windows and transform: picture driver for the e2e scripts ----
add_executable(viewa_view_driver ${CMAKE_CURRENT_LIST_DIR}/viewa_driver/main.cpp)
target_link_libraries(viewa_view_driver PRIVATE fp_view)
set_target_properties(viewa_view_driver PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
# ---- end of view windows and transform ----

# ---- cursor, point input and file chooser: driver for the e2e scripts ----
add_executable(viewb_view_driver ${CMAKE_CURRENT_LIST_DIR}/viewb_driver/main.cpp)
target_link_libraries(viewb_view_driver PRIVATE fp_view)
set_target_properties(viewb_view_driver PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
# ---- end of cursor, point input and file chooser ----
