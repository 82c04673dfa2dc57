dv_bench(bench_assets ${CMAKE_CURRENT_SOURCE_DIR}/assets.cpp DEPS dv_assets)
