dv_bench(bench_htmlmanager ${CMAKE_CURRENT_SOURCE_DIR}/htmlmanager.cpp DEPS dv_html dv_ui dv_lua dv_markup dv_resources dv_core dv_log)
