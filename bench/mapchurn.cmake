# The map as the centre walks and the parsers describe each entering strip,
# against plain per-floor arrays of thing vectors doing the same steps.
dv_bench(bench_mapchurn ${CMAKE_CURRENT_SOURCE_DIR}/mapchurn.cpp DEPS dv_world)
