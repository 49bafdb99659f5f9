# CPack pre-build script: after CPack's own stripping, removes the sections
# that a Debian package leaves out too (.comment holds the compiler's version,
# .note nothing the program needs), as Debian's own packaging tools do.
find_program(strip_exe NAMES strip REQUIRED)
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program IN LISTS programs)
    execute_process(COMMAND "${strip_exe}" --remove-section=.comment --remove-section=.note "${program}"
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
if(NOT programs)
    message(FATAL_ERROR "no programs found to strip in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
