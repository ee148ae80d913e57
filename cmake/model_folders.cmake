# Takes the models dropped into content/models/ into the run-time folder: for
# each folder NAME holding NAME.obj, NAME.png and NAME.xml, the mesh goes to
# MESHES/, the texture to TEXTURES/, and an entry to both catalogues, which are
# the shipped ones with these entries added. The catalogues reach the run-time
# folder as user_file_copy puts them there, so a user's edit of either stays.
# Run after contentgen, which removes meshes and textures it does not know.
#
#   cmake -DMODELS_DIR=content/models -DVIEWER_CATALOGUE=content/Resources.xml
#         -DSERVER_CATALOGUE=content/resources/resources.xml -DTOWN_DIR=build/town
#         -DWORK_DIR=build/model_folders -P model_folders.cmake
#
# A folder that breaks a rule ends the step with one line naming the folder and the rule.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/user_file_copy.cmake)

foreach(var MODELS_DIR VIEWER_CATALOGUE SERVER_CATALOGUE TOWN_DIR WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "model_folders: ${var} is not set")
  endif()
endforeach()

set(model_types surface building vehicle high_object big_nature big_prop small_nature small_prop)
# The wire record holds 16 bytes of a model's name.
set(max_name_length 16)
# Larger than any model the town's own tools write.
set(max_file_bytes 16777216)

# The reason in one line of its own; CMake's error after it only stops the step.
function(model_error folder text)
  message(NOTICE "build: the model folder ${folder} ${text}")
  message(FATAL_ERROR "the model folders were not taken in")
endfunction()

# Width and height of an 8-bit RGB or RGBA PNG with power-of-two sides, else an error.
function(check_texture folder png)
  file(READ ${png} head LIMIT 26 HEX)
  string(LENGTH "${head}" digits)
  if(digits LESS 52 OR NOT head MATCHES "^89504e470d0a1a0a0000000d49484452")
    model_error(${folder} "has a ${png} that is not a PNG file")
  endif()
  string(SUBSTRING "${head}" 32 8 width_hex)
  string(SUBSTRING "${head}" 40 8 height_hex)
  string(SUBSTRING "${head}" 48 2 depth)
  string(SUBSTRING "${head}" 50 2 colour)
  math(EXPR width "0x${width_hex}")
  math(EXPR height "0x${height_hex}")
  if(NOT depth STREQUAL "08" OR NOT (colour STREQUAL "02" OR colour STREQUAL "06"))
    model_error(${folder} "has a texture that is not 8-bit RGB or RGBA (no palette, no grey)")
  endif()
  foreach(side ${width} ${height})
    math(EXPR power "${side} & (${side} - 1)")
    if(side LESS 1 OR side GREATER 4096 OR NOT power EQUAL 0)
      model_error(${folder} "has a texture of ${width} x ${height}: each side must be a power of two up to 4096")
    endif()
  endforeach()
endfunction()

# The catalogue entry of one model; prefix leads the paths ("" or "../").
function(catalogue_entry name type phong prefix out)
  set(${out} "    <Model id=\"${name}\" type=\"${type}\">
      <Mesh path=\"${prefix}MESHES/${name}.obj\"/>
      <Material>
        <Texture path=\"${prefix}TEXTURES/${name}.png\"/>
        ${phong}
      </Material>
    </Model>
" PARENT_SCOPE)
endfunction()

# The shipped catalogue with the entries added before its </Models>.
function(write_catalogue shipped entries out)
  file(READ ${shipped} text)
  string(FIND "${text}" "</Models>" at REVERSE)
  if(at LESS 0)
    message(NOTICE "build: ${shipped} has no </Models> to add the model folders' entries to")
    message(FATAL_ERROR "the model folders were not taken in")
  endif()
  # Up to the line that holds </Models>, so that the entries keep their indentation.
  string(SUBSTRING "${text}" 0 ${at} before)
  string(FIND "${before}" "\n" line_start REVERSE)
  math(EXPR line_start "${line_start} + 1")
  string(SUBSTRING "${text}" 0 ${line_start} head)
  string(SUBSTRING "${text}" ${line_start} -1 tail)
  set(merged "${head}${entries}${tail}")
  # Rewritten only when it changes, so that nothing after it rebuilds for nothing.
  set(old "")
  if(EXISTS ${out})
    file(READ ${out} old)
  endif()
  if(NOT old STREQUAL merged)
    file(WRITE ${out} "${merged}")
  endif()
endfunction()

# Shipped model ids: a dropped model may not take one.
file(READ ${VIEWER_CATALOGUE} shipped_text)
string(REGEX MATCHALL "<Model id=\"[^\"]*\"" shipped_ids "${shipped_text}")

file(MAKE_DIRECTORY ${TOWN_DIR}/MESHES ${TOWN_DIR}/TEXTURES ${TOWN_DIR}/resources)
file(GLOB folders LIST_DIRECTORIES true ${MODELS_DIR}/*)
list(SORT folders)
set(viewer_entries "")
set(server_entries "")
set(taken_now "")
foreach(folder ${folders})
  if(NOT IS_DIRECTORY ${folder})
    continue()
  endif()
  get_filename_component(name ${folder} NAME)
  string(LENGTH "${name}" length)
  if(NOT name MATCHES "^[a-z0-9_]+$" OR length GREATER max_name_length)
    model_error(${folder} "is not a model name: use 1 to ${max_name_length} of a-z, 0-9 and _")
  endif()
  if("<Model id=\"${name}\"" IN_LIST shipped_ids)
    model_error(${folder} "takes the name of a shipped model; choose another")
  endif()
  foreach(part ${name}.obj ${name}.png ${name}.xml)
    if(NOT EXISTS ${folder}/${part} OR IS_DIRECTORY ${folder}/${part})
      model_error(${folder} "has no ${part} (it needs ${name}.obj, ${name}.png and ${name}.xml)")
    endif()
    file(SIZE ${folder}/${part} bytes)
    if(bytes EQUAL 0 OR bytes GREATER max_file_bytes)
      model_error(${folder} "has a ${part} of ${bytes} bytes (1 to ${max_file_bytes})")
    endif()
  endforeach()
  check_texture(${folder} ${folder}/${name}.png)

  file(READ ${folder}/${name}.xml description)
  if(NOT description MATCHES "<Model[ \t\r\n][^>]*type=\"([a-z_]*)\"")
    model_error(${folder} "has a ${name}.xml without <Model type=\"...\">")
  endif()
  set(type ${CMAKE_MATCH_1})
  if(NOT type IN_LIST model_types)
    string(REPLACE ";" ", " known "${model_types}")
    model_error(${folder} "names the type \"${type}\"; the types are ${known}")
  endif()
  if(description MATCHES "<PhongParameters[^>]*/>")
    set(phong "${CMAKE_MATCH_0}")
  else()
    set(phong "<PhongParameters diffuse=\"0.80 0.80 0.80\" ambient=\"0.40 0.40 0.40\" specular=\"0.10 0.10 0.10\" shininess=\"8\"/>")
  endif()

  catalogue_entry(${name} ${type} "${phong}" "" viewer_entry)
  catalogue_entry(${name} ${type} "${phong}" "../" server_entry)
  string(APPEND viewer_entries "${viewer_entry}")
  string(APPEND server_entries "${server_entry}")
  list(APPEND taken_now ${name})
  file(COPY_FILE ${folder}/${name}.obj ${TOWN_DIR}/MESHES/${name}.obj ONLY_IF_DIFFERENT)
  file(COPY_FILE ${folder}/${name}.png ${TOWN_DIR}/TEXTURES/${name}.png ONLY_IF_DIFFERENT)
endforeach()

# A folder taken in before and gone now leaves no mesh or texture behind.
set(taken_list ${WORK_DIR}/taken_in.txt)
if(EXISTS ${taken_list})
  file(STRINGS ${taken_list} taken_before)
  foreach(name ${taken_before})
    if(NOT name IN_LIST taken_now AND name MATCHES "^[a-z0-9_]+$")
      file(REMOVE ${TOWN_DIR}/MESHES/${name}.obj ${TOWN_DIR}/TEXTURES/${name}.png)
    endif()
  endforeach()
endif()
string(REPLACE ";" "\n" taken_text "${taken_now}")
file(WRITE ${taken_list} "${taken_text}\n")

write_catalogue(${VIEWER_CATALOGUE} "${viewer_entries}" ${WORK_DIR}/generated/Resources.xml)
write_catalogue(${SERVER_CATALOGUE} "${server_entries}" ${WORK_DIR}/generated/resources/resources.xml)
town_user_file_copy(${WORK_DIR}/generated/Resources.xml ${TOWN_DIR}/Resources.xml ${WORK_DIR}/shipped/Resources.xml
                    ADOPT_UNRECORDED)
town_user_file_copy(${WORK_DIR}/generated/resources/resources.xml ${TOWN_DIR}/resources/resources.xml
                    ${WORK_DIR}/shipped/resources/resources.xml ADOPT_UNRECORDED)
