# VST 2 host side: loader, program/bank files, the info and process commands. The library serves the
# tamblor command, the tests and the benchmarks; backend.cpp registers the format in the command.
add_library(tamblor_vst2host STATIC
  ${CMAKE_CURRENT_LIST_DIR}/vst2plugin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fxstate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vstcommands.cpp)
# The host needs only the interface records of the plug-in side, not its classes.
target_include_directories(tamblor_vst2host PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/platform/vst2)
target_link_libraries(tamblor_vst2host PUBLIC tamblor_hostcommon tamblor_hostlib ${CMAKE_DL_LIBS})
target_sources(tamblor PRIVATE ${CMAKE_CURRENT_LIST_DIR}/backend.cpp)
target_link_libraries(tamblor PRIVATE tamblor_vst2host)
