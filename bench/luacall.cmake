dv_bench(bench_luacall ${CMAKE_CURRENT_SOURCE_DIR}/luacall.cpp DEPS dv_lua dv_core)
