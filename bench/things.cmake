dv_bench(bench_things ${CMAKE_CURRENT_SOURCE_DIR}/things.cpp DEPS dv_assets dv_asset_schemas)
