dv_bench(bench_basestyle ${CMAKE_CURRENT_SOURCE_DIR}/basestyle.cpp DEPS dv_ui dv_lua dv_markup dv_core dv_log)
