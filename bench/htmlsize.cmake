dv_bench(bench_htmlsize ${CMAKE_CURRENT_SOURCE_DIR}/htmlsize.cpp DEPS dv_html dv_ui dv_lua)
