dv_bench(bench_widgetbind ${CMAKE_CURRENT_SOURCE_DIR}/widgetbind.cpp DEPS dv_bindings dv_app)
