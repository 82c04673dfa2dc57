dv_bench(bench_textures ${CMAKE_CURRENT_SOURCE_DIR}/textures.cpp DEPS dv_graphics dv_resources)
