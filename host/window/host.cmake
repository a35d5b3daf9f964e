# The host's window: raster surface, scripted mouse, PNG output. GUI layers inside bundles see
# only the plain record, tamblor/hostwindow.h, which lives with the other host/bundle boundary
# headers in platform/common.
add_library(tamblor_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/mousescript.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp)
target_include_directories(tamblor_window PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tamblor_window PUBLIC PkgConfig::CAIRO tamblor_hostcommon)
target_link_libraries(tamblor PRIVATE tamblor_window)
