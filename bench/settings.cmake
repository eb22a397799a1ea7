# What storing the loop name costs the window's thread per tap, beside a write on that thread.
add_executable(settings_bench ${CMAKE_CURRENT_SOURCE_DIR}/settings_bench.cpp)
target_link_libraries(settings_bench PRIVATE benchmark::benchmark vantrel_foundation vantrel_warnings)
