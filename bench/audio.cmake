# Audio engine benchmarks: time-pitch cost beside SoundTouch, file open to first frame, and loop
# switching on a JACK server. SoundTouch is a benchmark-only dependency.
pkg_check_modules(SOUNDTOUCH IMPORTED_TARGET soundtouch)

foreach(name timepitch_bench fileopen_bench jack_switch_bench)
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE benchmark::benchmark vantrel_audio PkgConfig::SNDFILE vantrel_warnings)
  target_compile_definitions(${name} PRIVATE VANTREL_BUNDLE_DIR="${VANTREL_BUNDLE_DIR}")
endforeach()
target_link_libraries(timepitch_bench PRIVATE PkgConfig::RUBBERBAND)
if(SOUNDTOUCH_FOUND)
  target_link_libraries(timepitch_bench PRIVATE PkgConfig::SOUNDTOUCH)
  target_compile_definitions(timepitch_bench PRIVATE VANTREL_HAVE_SOUNDTOUCH=1)
endif()
