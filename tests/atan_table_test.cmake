# The arctangent's nodes as shipped are what the generator writes, byte for byte.
execute_process(COMMAND "${GENERATOR}" OUTPUT_FILE "${WORK}/fast_atan_table.inc"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pulmora-make-atan-table failed (${rc}): ${err}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/fast_atan_table.inc" "${SHIPPED}"
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${SHIPPED} is not what pulmora-make-atan-table writes (see ${WORK}/fast_atan_table.inc)")
endif()
