dv_bench(bench_stdext ${CMAKE_CURRENT_SOURCE_DIR}/stdext.cpp DEPS dv_stdext)
