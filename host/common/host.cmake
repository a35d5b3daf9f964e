# Host code every format back end reuses: sound files, the built-in test signal, option parsing,
# progress line, atomic output files, the block loop of the process command.
add_library(tamblor_hostcommon STATIC
  ${CMAKE_CURRENT_LIST_DIR}/audiofile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bundlefile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testsignal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/outputfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/progress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/processloop.cpp)
target_include_directories(tamblor_hostcommon PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tamblor_hostcommon PUBLIC PkgConfig::SNDFILE ${CMAKE_DL_LIBS})
target_link_libraries(tamblor PRIVATE tamblor_hostcommon)
