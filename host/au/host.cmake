# AudioUnit host side: loader and unit driver (tamblor_auhost, also for tests, benchmarks and the
# view host), and the info and process commands. The host has its own copies of the AudioUnit and
# CoreFoundation layers; a bundle's copies stay private to the bundle.
# Set up once every host part is included (this file comes before host/common in order).
set(TAMBLOR_AUHOST_DIR ${CMAKE_CURRENT_LIST_DIR})
function(tamblor_auhost_setup)
  if(TARGET tamblor_au AND TARGET tamblor_hostcommon)
    add_library(tamblor_auhost STATIC ${TAMBLOR_AUHOST_DIR}/auhost.cpp ${TAMBLOR_AUHOST_DIR}/aucommands.cpp)
    target_include_directories(tamblor_auhost PUBLIC ${TAMBLOR_AUHOST_DIR})
    target_link_libraries(tamblor_auhost PUBLIC tamblor_au tamblor_cf tamblor_hostcommon tamblor_hostlib ${CMAKE_DL_LIBS})
    target_sources(tamblor PRIVATE ${TAMBLOR_AUHOST_DIR}/backend.cpp)
    # The view host (host/auview) serves the editor command when it is built (it needs the window).
    if(EXISTS ${TAMBLOR_AUHOST_DIR}/../auview/auview.cpp AND TARGET tamblor_window)
      set_source_files_properties(${TAMBLOR_AUHOST_DIR}/backend.cpp PROPERTIES COMPILE_DEFINITIONS TAMBLOR_AU_EDITOR)
    endif()
    target_link_libraries(tamblor PRIVATE tamblor_auhost)
  endif()
endfunction()
cmake_language(DEFER CALL tamblor_auhost_setup)
