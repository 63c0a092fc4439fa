# Writes OUT (gzip) from PROGRAM's --help and --version with help2man.
execute_process(
  COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 "--name=${NAME}" ${PROGRAM}
  OUTPUT_VARIABLE page RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR page STREQUAL "")
  message(FATAL_ERROR "help2man failed on ${PROGRAM}")
endif()
# No build dates in the page: packages are rebuilt with the same bytes.
string(REGEX REPLACE "\\.TH ([^ ]+) \"1\" \"[^\"]*\"" ".TH \\1 \"1\" \"\"" page "${page}")
get_filename_component(dir ${OUT} DIRECTORY)
string(REGEX REPLACE "\\.gz$" "" plain "${OUT}")
file(WRITE ${plain} "${page}")
execute_process(COMMAND ${GZIP} -9nf ${plain} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${plain}")
endif()
