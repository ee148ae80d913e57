# Puts the shipped server_settings.xml into the run-time folder without ever
# undoing a user's edit there: the copy is replaced only while it is still what
# the build last put there (remembered in SETTINGS_SHIPPED). A kept edit that hides a
# changed shipped file is said in one line.
#
# In a configure step: include() it after setting the three variables below.
# Alone: cmake -DSETTINGS_SOURCE=... -DSETTINGS_COPY=... -DSETTINGS_SHIPPED=... -P user_settings_copy.cmake
#   SETTINGS_SOURCE   the shipped file (content/server_settings.xml)
#   SETTINGS_COPY     its copy in the run-time folder
#   SETTINGS_SHIPPED  where the last copied shipped file is kept
foreach(var SETTINGS_SOURCE SETTINGS_COPY SETTINGS_SHIPPED)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "user_settings_copy: ${var} is not set")
  endif()
endforeach()

function(town_file_hash path out)
  if(EXISTS ${path})
    file(SHA256 ${path} hash)
  else()
    set(hash "")
  endif()
  set(${out} "${hash}" PARENT_SCOPE)
endfunction()

town_file_hash(${SETTINGS_SOURCE} source_hash)
town_file_hash(${SETTINGS_COPY} target_hash)
town_file_hash(${SETTINGS_SHIPPED} shipped_hash)

if(target_hash STREQUAL "" OR target_hash STREQUAL shipped_hash OR target_hash STREQUAL source_hash)
  if(NOT target_hash STREQUAL source_hash)
    get_filename_component(target_dir ${SETTINGS_COPY} DIRECTORY)
    file(MAKE_DIRECTORY ${target_dir})
    file(COPY_FILE ${SETTINGS_SOURCE} ${SETTINGS_COPY})
  endif()
elseif(NOT source_hash STREQUAL shipped_hash)
  message(NOTICE "build: ${SETTINGS_COPY} keeps your edits; the changed ${SETTINGS_SOURCE} was not copied over it (delete the file to get it)")
endif()
if(NOT shipped_hash STREQUAL source_hash)
  get_filename_component(shipped_dir ${SETTINGS_SHIPPED} DIRECTORY)
  file(MAKE_DIRECTORY ${shipped_dir})
  file(COPY_FILE ${SETTINGS_SOURCE} ${SETTINGS_SHIPPED})
endif()
