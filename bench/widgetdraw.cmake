dv_bench(bench_widgetdraw ${CMAKE_CURRENT_SOURCE_DIR}/widgetdraw.cpp DEPS dv_ui dv_graphics dv_lua dv_core dv_log)
