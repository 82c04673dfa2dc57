# A whole-process driver of the update paths, timed against xz and bsdtar.
add_executable(bench_update ${CMAKE_CURRENT_SOURCE_DIR}/update.cpp)
target_link_libraries(bench_update PRIVATE dv_resources dv_platform dv_log)
