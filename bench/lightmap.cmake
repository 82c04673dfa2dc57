dv_bench(bench_lightmap ${CMAKE_CURRENT_SOURCE_DIR}/lightmap.cpp DEPS dv_graphics)
