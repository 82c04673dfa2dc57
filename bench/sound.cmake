dv_bench(bench_sound ${CMAKE_CURRENT_SOURCE_DIR}/sound.cpp DEPS dv_sound dv_lua)
