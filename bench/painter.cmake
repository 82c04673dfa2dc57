dv_bench(bench_painter ${CMAKE_CURRENT_SOURCE_DIR}/painter.cpp DEPS dv_graphics dv_window)
