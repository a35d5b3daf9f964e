# The RTAS plug-in window in the host and `tamblor editor --format rtas`. Registers itself under the "rtas"
# format name, next to host/rtas's loader.
add_library(tamblor_rtaseditorhost STATIC ${CMAKE_CURRENT_LIST_DIR}/rtaseditor.cpp)
target_include_directories(tamblor_rtaseditorhost PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tamblor_rtaseditorhost PUBLIC tamblor_rtashost tamblor_window tamblor_hostcommon tamblor_hostlib)
target_sources(tamblor PRIVATE ${CMAKE_CURRENT_LIST_DIR}/backend.cpp)
target_link_libraries(tamblor PRIVATE tamblor_rtaseditorhost)
