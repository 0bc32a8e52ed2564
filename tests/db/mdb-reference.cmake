# Writes what the build host's mdbtools print for an Access file, for the
# tests of a Windows build (which cannot run the host's programs):
#   <OUT>/tables.txt        mdb-tables -1
#   <OUT>/<table>.csv       mdb-export, with the options the tests use
# cmake -DMDB_TABLES=... -DMDB_EXPORT=... -DMDB_FILE=... -DOUT=... -P mdb-reference.cmake
set(ENV{MDBICONV} UTF-8)
unset(ENV{MDB_JET3_CHARSET})
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${MDB_TABLES} -1 ${MDB_FILE} OUTPUT_VARIABLE tables RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mdb-tables failed on ${MDB_FILE}")
endif()
file(WRITE ${OUT}/tables.txt "${tables}")
string(REPLACE "\n" ";" names "${tables}")
set(format "%Y-%m-%d %H:%M:%S")
foreach(name IN LISTS names)
  if(name STREQUAL "")
    continue()
  endif()
  execute_process(COMMAND ${MDB_EXPORT} -0 "\\N" -b hex -T ${format} -D ${format} ${MDB_FILE} ${name}
                  OUTPUT_FILE ${OUT}/${name}.csv RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "mdb-export failed on ${MDB_FILE} ${name}")
  endif()
endforeach()
