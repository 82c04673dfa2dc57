dv_bench(bench_layout ${CMAKE_CURRENT_SOURCE_DIR}/layout.cpp DEPS dv_ui dv_lua)
