dv_bench(bench_particles ${CMAKE_CURRENT_SOURCE_DIR}/particles.cpp DEPS dv_graphics)
