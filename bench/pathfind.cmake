# findPath over generated floors against a textbook A* over plain arrays.
dv_bench(bench_pathfind ${CMAKE_CURRENT_SOURCE_DIR}/pathfind.cpp DEPS dv_world)
