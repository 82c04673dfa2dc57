# The finalizer guard's Lua source, compiled in as a byte array: sets
# DV_FINALIZER_GUARD_CPP to the generated source, to be added to a target.
set(DV_FINALIZER_GUARD_CPP ${CMAKE_CURRENT_BINARY_DIR}/finalizerguard.cpp)
get_filename_component(_dv_root ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
add_custom_command(OUTPUT ${DV_FINALIZER_GUARD_CPP}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_LIST_DIR}/finalizerguard.lua -DOUTPUT=${DV_FINALIZER_GUARD_CPP}
          -DSYMBOL=finalizerGuard -P ${_dv_root}/cmake/embed.cmake
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/finalizerguard.lua ${_dv_root}/cmake/embed.cmake
  COMMENT "Embedding the finalizer guard")
