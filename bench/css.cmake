dv_bench(bench_css ${CMAKE_CURRENT_SOURCE_DIR}/css.cpp DEPS dv_html dv_ui)
