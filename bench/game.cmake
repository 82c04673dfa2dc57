dv_bench(bench_game ${CMAKE_CURRENT_SOURCE_DIR}/game.cpp DEPS dv_game dv_world dv_assets dv_graphics dv_net)
target_include_directories(bench_game PRIVATE ${PROJECT_SOURCE_DIR}/tests)
