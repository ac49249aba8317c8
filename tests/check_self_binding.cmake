cmake_policy(VERSION 3.25)
# Checks that LIBRARY calls none of its own exported functions through a
# preemptible reference: among its dynamic relocations, the only symbols that
# it also exports (EXPECTED lists those) are allocateMemory, which a program
# may replace, and want_verbose, which a program shares.
execute_process(COMMAND readelf -rW ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(names "")
foreach(line IN LISTS lines)
  # "<offset> <info> <type> <value> <symbol>[@version] + <addend>"
  if(line MATCHES "^[0-9a-f]+ +[0-9a-f]+ +R_[A-Z0-9_]+ +[0-9a-f]+ +([^ @]+)")
    list(APPEND names "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
string(REPLACE ";" "\n" joined "${names}")
file(WRITE ${OUTPUT_DIR}/relocated_symbols.txt "${joined}\n")
execute_process(COMMAND c++filt INPUT_FILE ${OUTPUT_DIR}/relocated_symbols.txt
                OUTPUT_VARIABLE demangled RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "c++filt failed")
endif()
string(REPLACE "\n" ";" relocated "${demangled}")
file(STRINGS ${EXPECTED} exported)
set(own "")
foreach(name IN LISTS relocated)
  if(name IN_LIST exported)
    list(APPEND own "${name}")
  endif()
endforeach()
list(SORT own)
if(NOT own STREQUAL "allocateMemory;want_verbose")
  message(FATAL_ERROR "the library refers to its own exported names preemptibly: ${own}\n"
                      "(only allocateMemory and want_verbose may be)")
endif()
message(STATUS "${LIBRARY} binds its calls to itself")
