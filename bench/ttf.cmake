# TrueType loading against a plain FreeType loop over the same glyphs.
dv_bench(bench_ttf ${CMAKE_CURRENT_SOURCE_DIR}/ttf.cpp DEPS dv_graphics dv_resources)
find_package(Freetype REQUIRED)
target_link_libraries(bench_ttf PRIVATE Freetype::Freetype)
