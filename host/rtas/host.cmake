# RTAS host side: loader of a bundle's plug-in library, the info and process commands. The library serves
# the tamblor command and the RTAS validators; backend.cpp registers the format in the command.
add_library(tamblor_rtashost STATIC
  ${CMAKE_CURRENT_LIST_DIR}/rtasplugin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtascommands.cpp)
# The host needs only the C interface of the plug-in library, not its classes.
target_include_directories(tamblor_rtashost PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/platform/rtas/abi)
target_link_libraries(tamblor_rtashost PUBLIC tamblor_hostcommon tamblor_hostlib ${CMAKE_DL_LIBS})
target_sources(tamblor PRIVATE ${CMAKE_CURRENT_LIST_DIR}/backend.cpp)
target_link_libraries(tamblor PRIVATE tamblor_rtashost)
