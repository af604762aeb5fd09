# Runs facetables and fails unless its output equals the committed table files.
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${FACETABLES} ${OUT}/FaceZV295Tables.cpp ${OUT}/FaceZV351Tables.cpp
                        ${OUT}/MakeupFaceTablesGenerated.inc ${OUT} ${OUT}/PlasticineTolvaneIndices.cpp
                        ${OUT}/PomelFaceMeshIndices.cpp ${OUT}/FaceDeformationIndices.cpp
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "facetables failed: ${rc}")
endif()
foreach(pair "FaceZV295Tables.cpp|${SOURCE}" "FaceZV351Tables.cpp|${SOURCE}"
             "MakeupFaceTablesGenerated.inc|${MAKEUP_SOURCE}/algorithm"
             "astronaut_face106.json|${MAKEUP_SOURCE}/tests/data" "astronaut_makeup.json|${MAKEUP_SOURCE}/tests/data"
             "standface106.txt|${MAKEUP_SOURCE}/tests/data" "standface240.txt|${MAKEUP_SOURCE}/tests/data"
             "standface287.txt|${MAKEUP_SOURCE}/tests/data" "PlasticineTolvaneIndices.cpp|${V3_SOURCE}"
             "TolvaneProfileIndices.cpp|${V3_SOURCE}" "PomelFaceMeshIndices.cpp|${POMEL_SOURCE}"
             "FaceDeformationIndices.cpp|${V6_SOURCE}" "PlasticinePomelIndices.cpp|${LUSTRIN_SOURCE}")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 dir)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name} ${dir}/${name} RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${dir}/${name} differs from what facetables makes (${OUT}/${name})")
  endif()
endforeach()
