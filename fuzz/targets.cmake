# The fuzz targets and what each links. Included by fuzz/ (libFuzzer build,
# clang) and by tests/fuzz_replay/ (the normal build replays the seeds and
# every kept crash through the same target functions).
# A target whose libraries are not part of this build is skipped.
set(TOWN_FUZZ_TARGETS
  server_requests
  viewer_replies
  obj_parser
  mesh_half_extents
  settings_reader
  preset_placement)

set(TOWN_FUZZ_LIBS_server_requests server_net)
set(TOWN_FUZZ_LIBS_viewer_replies viewer_net)
set(TOWN_FUZZ_LIBS_obj_parser viewer_logic)
set(TOWN_FUZZ_LIBS_mesh_half_extents town)
set(TOWN_FUZZ_LIBS_settings_reader server_settings)
set(TOWN_FUZZ_LIBS_preset_placement town)

set(TOWN_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})

# Sets <out> to TRUE when every library of the target exists here.
function(town_fuzz_target_available target out)
  set(ok TRUE)
  foreach(lib ${TOWN_FUZZ_LIBS_${target}})
    if(NOT TARGET ${lib})
      set(ok FALSE)
    endif()
  endforeach()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()
