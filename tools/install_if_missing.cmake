# Copies SOURCE to DESTINATION only when DESTINATION does not exist yet.
if(NOT EXISTS "${DESTINATION}" AND EXISTS "${SOURCE}")
  configure_file("${SOURCE}" "${DESTINATION}" COPYONLY)
endif()
