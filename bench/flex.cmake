dv_bench(bench_flex ${CMAKE_CURRENT_SOURCE_DIR}/flex.cpp DEPS dv_ui dv_html dv_lua)
