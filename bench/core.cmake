dv_bench(bench_core ${CMAKE_CURRENT_SOURCE_DIR}/core.cpp DEPS dv_core)
