dv_bench(bench_net ${CMAKE_CURRENT_SOURCE_DIR}/net.cpp DEPS dv_net)
