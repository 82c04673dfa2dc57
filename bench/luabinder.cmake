dv_bench(bench_luabinder ${CMAKE_CURRENT_SOURCE_DIR}/luabinder.cpp DEPS dv_lua dv_core dv_markup dv_stdext)
