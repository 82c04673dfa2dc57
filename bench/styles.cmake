dv_bench(bench_styles ${CMAKE_CURRENT_SOURCE_DIR}/styles.cpp DEPS dv_ui dv_lua dv_markup dv_core dv_log)
