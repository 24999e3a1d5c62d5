# Writes OUTPUT with the version and HEAD's commit id (8 digits) and committer
# date (UTC) as Git gives them for TREE; leaves it alone when the text is the
# same, so that an unchanged commit compiles nothing.
#   cmake -D GIT=<git> -D TREE=<dir> -D VERSION=<x.y.z> -D OUTPUT=<file> -P stamp.cmake
execute_process(COMMAND "${GIT}" rev-parse HEAD WORKING_DIRECTORY "${TREE}"
                OUTPUT_VARIABLE id OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${GIT}" log -1 --format=%ct WORKING_DIRECTORY "${TREE}"
                OUTPUT_VARIABLE time OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(SUBSTRING "${id}" 0 8 id)
# string(TIMESTAMP) formats SOURCE_DATE_EPOCH when it is set: the commit's time.
set(ENV{SOURCE_DATE_EPOCH} "${time}")
string(TIMESTAMP date "%a %b %d %H:%M:%S %Y" UTC)
set(text "extern const char version[] = \"${VERSION}\", id[] = \"${id}\", date[] = \"${date}\";\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT text STREQUAL old)
  file(WRITE "${OUTPUT}" "${text}")
endif()
