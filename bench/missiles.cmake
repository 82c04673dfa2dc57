# 100,000 missiles in flight over a floor, 100 added and 100 expired a frame,
# against a plain vector doing the same.
dv_bench(bench_missiles ${CMAKE_CURRENT_SOURCE_DIR}/missiles.cpp DEPS dv_world)
