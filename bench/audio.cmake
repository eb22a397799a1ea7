# Audio engine benchmarks: time-pitch cost beside SoundTouch, file open to first frame, and loop
# switching on a JACK server. SoundTouch is a benchmark-only dependency.
pkg_check_modules(SOUNDTOUCH IMPORTED_TARGET soundtouch)

foreach(name timepitch_bench fileopen_bench jack_switch_bench)
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE benchmark::benchmark vantrel_audio PkgConfig::SNDFILE vantrel_warnings)
  target_compile_definitions(${name} PRIVATE VANTREL_BUNDLE_DIR="${VANTREL_BUNDLE_DIR}")
endforeach()
target_link_libraries(timepitch_bench PRIVATE PkgConfig::RUBBERBAND)
target_link_libraries(jack_switch_bench PRIVATE PkgConfig::GLIB PkgConfig::JACK)
if(SOUNDTOUCH_FOUND)
  target_link_libraries(timepitch_bench PRIVATE PkgConfig::SOUNDTOUCH)
  target_compile_definitions(timepitch_bench PRIVATE VANTREL_HAVE_SOUNDTOUCH=1)
endif()

# Sound quality of the stage beside Rubber Band R3 (standard window) and SoundTouch; a plain
# program printing tables.
add_executable(quality_bench ${CMAKE_CURRENT_SOURCE_DIR}/quality_bench.cpp)
target_link_libraries(quality_bench PRIVATE vantrel_audio PkgConfig::SNDFILE PkgConfig::RUBBERBAND vantrel_warnings)
target_compile_definitions(quality_bench PRIVATE VANTREL_BUNDLE_DIR="${VANTREL_BUNDLE_DIR}")
if(SOUNDTOUCH_FOUND)
  target_link_libraries(quality_bench PRIVATE PkgConfig::SOUNDTOUCH)
  target_compile_definitions(quality_bench PRIVATE VANTREL_HAVE_SOUNDTOUCH=1)
endif()
