# Puts a shipped file into the run-time folder without ever undoing a user's
# edit there: the copy is replaced only while it is still what the build last
# put there (remembered in a record of the last shipped file). A kept edit that
# hides a changed shipped file is said in one line.
#
# In a configure step: include() it, then town_user_file_copy(SOURCE COPY SHIPPED [ADOPT_UNRECORDED]).
# ADOPT_UNRECORDED: a copy without a record was put there by a build from before
# records were kept, and is replaced (the server settings, kept from the start, leave it out).
# Alone: cmake -DUSER_FILE_SOURCE=... -DUSER_FILE_COPY=... -DUSER_FILE_SHIPPED=...
#              [-DUSER_FILE_ADOPT_UNRECORDED=ON] -P user_file_copy.cmake
#   SOURCE   the shipped file (for example content/server_settings.xml)
#   COPY     its copy in the run-time folder
#   SHIPPED  where the last copied shipped file is kept

function(town_file_hash path out)
  if(EXISTS ${path})
    file(SHA256 ${path} hash)
  else()
    set(hash "")
  endif()
  set(${out} "${hash}" PARENT_SCOPE)
endfunction()

function(town_user_file_copy source copy shipped)
  town_file_hash(${source} source_hash)
  town_file_hash(${copy} target_hash)
  town_file_hash(${shipped} shipped_hash)
  if(ARGV3 STREQUAL "ADOPT_UNRECORDED" AND shipped_hash STREQUAL "")
    set(shipped_hash "${target_hash}")
  endif()

  if(target_hash STREQUAL "" OR target_hash STREQUAL shipped_hash OR target_hash STREQUAL source_hash)
    if(NOT target_hash STREQUAL source_hash)
      get_filename_component(target_dir ${copy} DIRECTORY)
      file(MAKE_DIRECTORY ${target_dir})
      file(COPY_FILE ${source} ${copy})
    endif()
  elseif(NOT source_hash STREQUAL shipped_hash)
    message(NOTICE "build: ${copy} keeps your edits; the changed ${source} was not copied over it (delete the file to get it)")
  endif()
  if(NOT shipped_hash STREQUAL source_hash)
    get_filename_component(shipped_dir ${shipped} DIRECTORY)
    file(MAKE_DIRECTORY ${shipped_dir})
    file(COPY_FILE ${source} ${shipped})
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  foreach(var USER_FILE_SOURCE USER_FILE_COPY USER_FILE_SHIPPED)
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "user_file_copy: ${var} is not set")
    endif()
  endforeach()
  set(adopt "")
  if(USER_FILE_ADOPT_UNRECORDED)
    set(adopt ADOPT_UNRECORDED)
  endif()
  town_user_file_copy(${USER_FILE_SOURCE} ${USER_FILE_COPY} ${USER_FILE_SHIPPED} ${adopt})
endif()
