# cmake -DSOURCE=... -DDESTINATION=... -P CopyIfExists.cmake
if(EXISTS "${SOURCE}")
  file(COPY_FILE "${SOURCE}" "${DESTINATION}" ONLY_IF_DIFFERENT)
endif()
