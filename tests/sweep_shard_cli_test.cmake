# A sweep cut into shards and merged by the headless tool, as a user (or a cluster's tasks)
# would run it: the merged CSV is the one-process sweep's, byte for byte; an incomplete merge
# lists what is missing and leaves the earlier output as it was; an unwritable output is refused.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(sweep --sweep 0,4,100:400:2 --sweep 0,2,100:200:2)

execute_process(COMMAND "${SIM}" ${sweep} --jobs 2 --sweep-out "${WORK}/whole.csv"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "whole sweep failed (${rc}): ${err}")
endif()
foreach(k 1 3)
  execute_process(COMMAND "${SIM}" ${sweep} --shard ${k}/3 --jobs 1 --sweep-out "${WORK}/p${k}.csv"
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "shard ${k}/3 failed (${rc}): ${err}")
  endif()
endforeach()
# The middle shard on standard output, as a job's log would catch it.
execute_process(COMMAND "${SIM}" ${sweep} --shard 2/3 RESULT_VARIABLE rc OUTPUT_FILE "${WORK}/p2.csv"
                ERROR_VARIABLE err)
file(STRINGS "${WORK}/p2.csv" p2)
list(LENGTH p2 n)
list(GET p2 0 sweep_line)
if(NOT rc EQUAL 0 OR NOT n EQUAL 3
   OR NOT sweep_line MATCHES "^# pulmora-sim sweep [0-9a-f]+, 4 points, shard 2/3$")
  message(FATAL_ERROR "shard 2/3 on standard output (${rc}): ${p2} ${err}")
endif()

# Parts in any order, one of them twice.
execute_process(COMMAND "${SIM}" --merge "${WORK}/merged.csv" "${WORK}/p3.csv" "${WORK}/p1.csv"
                        "${WORK}/p2.csv" "${WORK}/p2.csv"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
file(READ "${WORK}/whole.csv" whole)
file(READ "${WORK}/merged.csv" merged)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "" OR NOT merged STREQUAL whole)
  message(FATAL_ERROR "merge (${rc}, ${err}) differs from the whole sweep:\n${merged}\n${whole}")
endif()

# A shard missing: status 1, the point listed, and the earlier file kept as it was.
file(WRITE "${WORK}/incomplete.csv" "an earlier merge\n")
execute_process(COMMAND "${SIM}" --merge "${WORK}/incomplete.csv" "${WORK}/p1.csv" "${WORK}/p3.csv"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
file(READ "${WORK}/incomplete.csv" kept)
if(NOT rc EQUAL 1 OR NOT kept STREQUAL "an earlier merge\n"
   OR NOT err MATCHES "^pulmora-sim: 1 of 4 points missing: 2 \\(nothing of shard 2 of 3\\); \"[^\n]*incomplete.csv\" not written\n$")
  message(FATAL_ERROR "incomplete merge gave ${rc}: ${err}")
endif()

# The output is a folder, or a part cannot be read: status 2, one line, nothing written.
file(MAKE_DIRECTORY "${WORK}/folder.csv")
foreach(case "folder.csv|p1.csv|p2.csv|p3.csv|cannot be written: Is a directory"
             "never.csv|p1.csv|no-such-part.csv|no-such-part.csv\" cannot be read")
  string(REPLACE "|" ";" case "${case}")
  list(POP_BACK case expected)
  list(TRANSFORM case PREPEND "${WORK}/")
  execute_process(COMMAND "${SIM}" --merge ${case} RESULT_VARIABLE rc ERROR_VARIABLE err)
  string(FIND "${err}" "${expected}" at)
  if(NOT rc EQUAL 2 OR at EQUAL -1 OR EXISTS "${WORK}/never.csv")
    message(FATAL_ERROR "merge ${case} gave ${rc}: ${err}")
  endif()
endforeach()
file(GLOB left RELATIVE "${WORK}" "${WORK}/*")
list(SORT left)
if(NOT left STREQUAL "folder.csv;incomplete.csv;merged.csv;p1.csv;p2.csv;p3.csv;whole.csv")
  message(FATAL_ERROR "files left behind: ${left}")
endif()
message(STATUS "sweep shards and merge: all cases passed")
