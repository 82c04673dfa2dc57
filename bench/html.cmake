find_package(LibXml2 REQUIRED)
dv_bench(bench_html ${CMAKE_CURRENT_SOURCE_DIR}/html.cpp DEPS dv_html dv_ui LibXml2::LibXml2)
