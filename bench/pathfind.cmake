# findPath over a 100 x 100 floor against a textbook A* over plain arrays.
find_package(absl REQUIRED)
dv_bench(bench_pathfind ${CMAKE_CURRENT_SOURCE_DIR}/pathfind.cpp DEPS dv_world absl::flat_hash_map)
