dv_bench(bench_markup ${CMAKE_CURRENT_SOURCE_DIR}/markup.cpp DEPS dv_markup)
