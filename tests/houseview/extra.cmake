# Picture checks used by the houseview end-to-end scripts (tests/e2e/houseview_*).
add_executable(hv_pngcheck ${CMAKE_SOURCE_DIR}/tests/houseview/tools/pngcheck.cpp)
target_link_libraries(hv_pngcheck PRIVATE PNG::PNG)
set_target_properties(hv_pngcheck PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/houseview)
