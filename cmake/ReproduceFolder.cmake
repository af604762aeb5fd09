# Runs a package generator into OUT and fails unless every file it writes
# equals the committed one under EXPECTED and the committed folder holds no
# file it does not write.  GENERATOR is the program, ARGS (optional) its
# arguments before the output folder; NAME names it in the messages.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${GENERATOR} ${ARGS} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NAME} failed: ${rc}")
endif()
file(GLOB_RECURSE made RELATIVE ${OUT} ${OUT}/*)
file(GLOB_RECURSE committed RELATIVE ${EXPECTED} ${EXPECTED}/*)
list(SORT made)
list(SORT committed)
if(NOT made STREQUAL committed)
  message(FATAL_ERROR "${EXPECTED} holds other files than ${NAME} makes:\n${committed}\nvs\n${made}")
endif()
foreach(f ${made})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${f} ${EXPECTED}/${f} RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${EXPECTED}/${f} differs from what ${NAME} makes (${OUT}/${f})")
  endif()
endforeach()
