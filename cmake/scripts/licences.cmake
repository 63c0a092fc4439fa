# Checks the licence list (LICENCES, JSON) and writes from it, into OUT:
#   models.cmake     PP_MODEL_FILES and PP_MODEL_SHA256_<file> for the install step
#   model_manifest.h the same table for the game's own check of its models
#   copyright        the Debian copyright file (machine-readable format)
#   changelog.gz     the package's changelog
#   licence_data.inc the licence panel's list with the text of every licence named (TEXTS:
#                    the folder of <SPDX id>.txt files)
# Every component needs a name, a licence, a copyright holder and a source; every model a
# file name, a 64-digit sha256, a licence and a source; every SPDX identifier named needs its
# text in TEXTS. A bad list stops the configure step.
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
file(READ "${LICENCES}" json)
string(JSON kind ERROR_VARIABLE err TYPE "${json}")
if(err OR NOT kind STREQUAL "OBJECT")
  message(FATAL_ERROR "${LICENCES}: not a JSON object (${err})")
endif()

function(field out object key where)
  string(JSON value ERROR_VARIABLE err GET "${object}" "${key}")
  if(err OR value STREQUAL "")
    message(FATAL_ERROR "${LICENCES}: ${where} has no \"${key}\"")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

string(JSON project ERROR_VARIABLE err GET "${json}" project)
if(err)
  message(FATAL_ERROR "${LICENCES}: no \"project\"")
endif()
field(project_licence "${project}" licence "project")
field(project_copyright "${project}" copyright "project")

set(copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: pebble-pals
Upstream-Contact: ${MAINTAINER}
Source: ${HOMEPAGE}
Comment: Generated from assets/licences/licences.json, which the game also carries
 (share/pebble-pals/assets/licences/licences.json). Libraries used through Debian
 packages are listed there with their licences; the files below are those this
 package itself ships or compiles in.

Files: *
Copyright: ${project_copyright}
License: ${project_licence}
 All rights reserved by the Pebble Pals developers until a licence is chosen.
")

# The licence panel: entries and one text per SPDX identifier, as C++ raw strings.
set(panel_entries "")
set(panel_ids "")
function(cxx_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()
function(panel_entry name use licence holder source model)
  foreach(v name use licence holder source)
    cxx_string(q_${v} "${${v}}")
  endforeach()
  set(panel_entries "${panel_entries}    {${q_name}, ${q_use}, ${q_licence}, ${q_holder}, ${q_source}, ${model}},\n" PARENT_SCOPE)
  string(REGEX REPLACE "[()]" " " ids "${licence}")
  string(REGEX REPLACE " +(OR|AND|WITH) +" ";" ids "${ids}")
  set(all ${panel_ids})
  foreach(id ${ids})
    string(STRIP "${id}" id)
    if(NOT id STREQUAL "" AND NOT id IN_LIST all)
      list(APPEND all "${id}")
    endif()
  endforeach()
  set(panel_ids ${all} PARENT_SCOPE)
endfunction()

string(JSON count LENGTH "${json}" components)
math(EXPR last "${count} - 1")
set(compiled_in "")
foreach(i RANGE ${last})
  string(JSON c GET "${json}" components ${i})
  field(name "${c}" name "component ${i}")
  field(licence "${c}" licence "component '${name}'")
  field(holder "${c}" copyright "component '${name}'")
  field(source "${c}" source "component '${name}'")
  string(JSON use ERROR_VARIABLE err GET "${c}" use)
  panel_entry("${name}" "${use}" "${licence}" "${holder}" "${source}" false)
  if(use MATCHES "compiled in")
    string(APPEND compiled_in "
Files: compiled-in/${name}
Copyright: ${holder}
License: ${licence}
Comment: ${use}; ${source}
")
  endif()
endforeach()
string(APPEND copyright "${compiled_in}")

string(JSON count LENGTH "${json}" models)
if(NOT count EQUAL 7)
  message(FATAL_ERROR "${LICENCES}: lists ${count} models; the game carries 7")
endif()
math(EXPR last "${count} - 1")
set(models_cmake "# Generated from ${LICENCES}\nset(PP_MODEL_FILES")
set(models_vars "")
set(header "// Generated from assets/licences/licences.json: the model files the game carries.\n#pragma once\n\nnamespace pp::app {\n\nstruct ModelFileEntry {\n  const char* file;\n  const char* sha256;\n};\n\ninline constexpr ModelFileEntry kModelFiles[] = {\n")
foreach(i RANGE ${last})
  string(JSON m GET "${json}" models ${i})
  field(file "${m}" file "model ${i}")
  field(sha "${m}" sha256 "model '${file}'")
  field(licence "${m}" licence "model '${file}'")
  field(holder "${m}" copyright "model '${file}'")
  field(source "${m}" source "model '${file}'")
  if(NOT sha MATCHES "^[0-9a-f]+$" OR NOT sha MATCHES "^................................................................$")
    message(FATAL_ERROR "${LICENCES}: model '${file}' has no 64-digit lower-case sha256")
  endif()
  if(NOT file MATCHES "^[A-Za-z0-9_.-]+\\.tflite$")
    message(FATAL_ERROR "${LICENCES}: model file name '${file}' is not a plain .tflite name")
  endif()
  string(JSON model_name ERROR_VARIABLE err GET "${m}" name)
  panel_entry("${model_name} (${file})" "pose and face model" "${licence}" "${holder}" "${source}" true)
  string(APPEND models_cmake " ${file}")
  string(APPEND models_vars "set(PP_MODEL_SHA256_${file} ${sha})\n")
  string(APPEND header "    {\"${file}\", \"${sha}\"},\n")
  string(APPEND copyright "
Files: usr/share/pebble-pals/models/${file}
Copyright: ${holder}
License: ${licence}
Comment: ${source}; sha256 ${sha}
")
endforeach()
string(APPEND models_cmake ")\n${models_vars}")
string(APPEND header "};\n\n}  // namespace pp::app\n")
string(APPEND copyright "
License: Apache-2.0
 On Debian systems the full text of the Apache License 2.0 is in
 /usr/share/common-licenses/Apache-2.0.
")

string(CONCAT panel "// Generated from assets/licences/licences.json and assets/licences/texts/.\n"
          "inline const std::vector<LicenceEntry> kLicenceEntries = {\n${panel_entries}};\n"
          "inline const std::vector<LicenceText> kLicenceTexts = {\n")
list(SORT panel_ids)
foreach(id ${panel_ids})
  if(NOT id MATCHES "^[A-Za-z0-9.+-]+$")
    message(FATAL_ERROR "${LICENCES}: '${id}' is not an SPDX licence identifier")
  endif()
  if(NOT EXISTS "${TEXTS}/${id}.txt")
    message(FATAL_ERROR "${LICENCES}: the licence ${id} has no text: add ${TEXTS}/${id}.txt")
  endif()
  file(READ "${TEXTS}/${id}.txt" text)
  if(text STREQUAL "" OR text MATCHES "\\)PPLICENCE\"")
    message(FATAL_ERROR "${TEXTS}/${id}.txt is empty or holds the string delimiter")
  endif()
  string(APPEND panel "    {\"${id}\", R\"PPLICENCE(${text})PPLICENCE\"},\n")
endforeach()
string(APPEND panel "};\n")

# Written only when changed, so that the game is not rebuilt on every configure.
function(write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()
file(MAKE_DIRECTORY "${OUT}")
write_if_changed("${OUT}/models.cmake" "${models_cmake}")
write_if_changed("${OUT}/model_manifest.h" "${header}")
write_if_changed("${OUT}/copyright" "${copyright}")
write_if_changed("${OUT}/licence_data.inc" "${panel}")

set(changelog "pebble-pals (${VERSION}) unstable; urgency=medium

  * Desktop release: installable package, launcher, resizable and full-screen
    window, camera choice.

 -- ${MAINTAINER}  Wed, 30 Dec 2026 00:00:00 +0000
")
write_if_changed("${OUT}/changelog" "${changelog}")
if(NOT EXISTS "${OUT}/changelog.gz" OR "${OUT}/changelog" IS_NEWER_THAN "${OUT}/changelog.gz")
  execute_process(COMMAND gzip -9nkf "${OUT}/changelog" RESULT_VARIABLE r)
  if(NOT r EQUAL 0)
    message(FATAL_ERROR "gzip of the changelog failed")
  endif()
endif()
