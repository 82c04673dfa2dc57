dv_bench(bench_atlas ${CMAKE_CURRENT_SOURCE_DIR}/atlas.cpp DEPS dv_graphics)
