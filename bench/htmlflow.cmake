dv_bench(bench_htmlflow ${CMAKE_CURRENT_SOURCE_DIR}/htmlflow.cpp DEPS dv_html dv_ui dv_lua)
