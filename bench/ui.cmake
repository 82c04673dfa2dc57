dv_bench(bench_ui ${CMAKE_CURRENT_SOURCE_DIR}/ui.cpp DEPS dv_ui dv_lua dv_markup dv_core dv_log)
