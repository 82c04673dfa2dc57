dv_bench(bench_thingdraw ${CMAKE_CURRENT_SOURCE_DIR}/thingdraw.cpp DEPS dv_assets dv_asset_schemas dv_graphics)
