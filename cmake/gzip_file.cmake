# Compresses one file as Debian wants it: gzip at its best, without the name and time
# stamp of the source, so that two builds of a file give the same bytes.
# Run as: cmake -DGZIP=... -DSOURCE=... -DOUTPUT=... -P gzip_file.cmake, or included by a
# script that sets GZIP, SOURCE and OUTPUT first.
execute_process(COMMAND "${GZIP}" -9 -n -c "${SOURCE}"
                OUTPUT_FILE "${OUTPUT}.part"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}.part")
  message(FATAL_ERROR "gzip could not compress ${SOURCE}: ${status}")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
