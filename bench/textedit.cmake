dv_bench(bench_textedit ${CMAKE_CURRENT_SOURCE_DIR}/textedit.cpp DEPS dv_ui dv_graphics dv_lua dv_core dv_log)
