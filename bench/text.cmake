dv_bench(bench_text ${CMAKE_CURRENT_SOURCE_DIR}/text.cpp DEPS dv_graphics)
