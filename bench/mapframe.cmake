dv_bench(bench_mapframe ${CMAKE_CURRENT_SOURCE_DIR}/mapframe.cpp DEPS dv_mapview dv_world dv_ui dv_assets dv_asset_schemas dv_graphics)
target_include_directories(bench_mapframe PRIVATE ${PROJECT_SOURCE_DIR}/tests)
