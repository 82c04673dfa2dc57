dv_bench(bench_htmlbind ${CMAKE_CURRENT_SOURCE_DIR}/htmlbind.cpp DEPS dv_html dv_ui dv_lua dv_markup dv_core dv_log)
