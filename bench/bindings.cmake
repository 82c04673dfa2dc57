dv_bench(bench_bindings ${CMAKE_CURRENT_SOURCE_DIR}/bindings.cpp DEPS dv_bindings dv_app)
