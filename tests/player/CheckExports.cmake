# Fails unless LIBRARY defines exactly the dynamic symbols InitXM, GetInfo,
# Vantir and Update.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(exported)
foreach(line ${lines})
  # "address type name"; type A marks version nodes, which are not symbols.
  if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) ([^ @]+)" AND NOT CMAKE_MATCH_1 STREQUAL "A")
    list(APPEND exported ${CMAKE_MATCH_2})
  endif()
endforeach()
list(SORT exported)
if(NOT exported STREQUAL "GetInfo;InitXM;Update;Vantir")
  message(FATAL_ERROR "exported symbols: ${exported}")
endif()
