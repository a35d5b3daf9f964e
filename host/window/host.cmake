# The host's window: raster surface, scripted mouse, PNG output. GUI layers inside bundles see
# only the plain record in include/tamblor/hostwindow.h.
add_library(tamblor_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/mousescript.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp)
target_include_directories(tamblor_window PUBLIC
  ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(tamblor_window PUBLIC PkgConfig::CAIRO)
target_link_libraries(tamblor PRIVATE tamblor_window)
