dv_bench(bench_drawpool ${CMAKE_CURRENT_SOURCE_DIR}/drawpool.cpp DEPS dv_graphics)
