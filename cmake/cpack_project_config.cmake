# Read by cpack for each generator. A release archive carries no time of the
# build: without a SOURCE_DATE_EPOCH of the builder's, every entry, and the
# gzip header, get the committer time of the commit that the program was
# stamped with. ZIP entries keep their times as local time, so the time zone
# is UTC for everyone.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  include("${CPACK_TOVARO_QUIL_REVISION_RECORD}")
  set(ENV{SOURCE_DATE_EPOCH} "${tovaro_quil_revision_time}")
endif()
set(ENV{TZ} UTC)
