find_package(nlohmann_json REQUIRED)
dv_bench(bench_markup ${CMAKE_CURRENT_SOURCE_DIR}/markup.cpp DEPS dv_markup nlohmann_json::nlohmann_json)
