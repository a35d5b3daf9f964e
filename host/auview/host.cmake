# The AudioUnit view host: the editor command of the "au" format (tamblorAuEditor), on the unit
# loader of host/au and the window of host/window. The view's calls are plain C dispatches, so only
# the header of the view layer is needed here.
set(TAMBLOR_AUVIEWHOST_DIR ${CMAKE_CURRENT_LIST_DIR})
function(tamblor_auviewhost_setup)
  if(TARGET tamblor_auhost AND TARGET tamblor_window)
    add_library(tamblor_auviewhost STATIC ${TAMBLOR_AUVIEWHOST_DIR}/auview.cpp
      ${TAMBLOR_AUVIEWHOST_DIR}/auaudio.cpp)
    target_include_directories(tamblor_auviewhost PUBLIC ${TAMBLOR_AUVIEWHOST_DIR}
      ${CMAKE_SOURCE_DIR}/platform/au/view/include)
    target_link_libraries(tamblor_auviewhost PUBLIC tamblor_auhost tamblor_window)
    target_link_libraries(tamblor PRIVATE tamblor_auviewhost)
  endif()
endfunction()
cmake_language(DEFER CALL tamblor_auviewhost_setup)
