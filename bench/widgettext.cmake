find_package(Boost REQUIRED COMPONENTS regex)
dv_bench(bench_widgettext ${CMAKE_CURRENT_SOURCE_DIR}/widgettext.cpp DEPS dv_ui dv_graphics dv_lua dv_core dv_log Boost::regex)
