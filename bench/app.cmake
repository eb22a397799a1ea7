# The whole tap path through the main screen (needs a display: run under xvfb-run).
add_executable(tap_bench ${CMAKE_CURRENT_SOURCE_DIR}/tap_bench.cpp)
target_link_libraries(tap_bench PRIVATE benchmark::benchmark vantrel_app PkgConfig::SNDFILE vantrel_warnings)
target_include_directories(tap_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(tap_bench PRIVATE VANTREL_BUNDLE_DIR="${VANTREL_BUNDLE_DIR}")
add_dependencies(tap_bench vantrel_bundle)
