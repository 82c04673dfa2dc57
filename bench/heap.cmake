dv_bench(bench_heap ${CMAKE_CURRENT_SOURCE_DIR}/heap.cpp DEPS dv_stdext)
