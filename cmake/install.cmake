# cmake --install build --prefix DIR: the programs into DIR/bin and the
# run-time folder into DIR/share/town. The programs read their files from the
# working directory, so they run from inside that folder:
#   cd DIR/share/town && DIR/bin/server
include(GNUInstallDirs)

foreach(program server vexo_9 vexo_08 vexo_06 town-export)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The folder is assembled by the build (content, shaders); it is copied as it is.
# The viewers' shader logs written there by runs are not part of it.
install(DIRECTORY ${TOWN_RUNTIME_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/town USE_SOURCE_PERMISSIONS
        PATTERN "*_shaders.log" EXCLUDE)
