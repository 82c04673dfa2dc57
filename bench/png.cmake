# A whole-process driver of the PNG decoder, timed against Pillow (bench/apng.py).
add_executable(bench_png ${CMAKE_CURRENT_SOURCE_DIR}/png.cpp)
target_link_libraries(bench_png PRIVATE dv_graphics)
