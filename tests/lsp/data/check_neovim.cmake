# Neovim's own client on zfet --lsp (neovim.lua): what it sees of the
# document doc.zfet, copied to WORK so that the editor has a file of its
# own, must be the lines of neovim_expected.txt.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${DATA}/doc.zfet" DESTINATION "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env ZFET=${ZFET} ZFET_OUTPUT=${WORK}/seen.txt
                        ${NVIM} --headless --clean -u ${DATA}/neovim.lua doc.zfet
                WORKING_DIRECTORY "${WORK}"
                TIMEOUT 300
                RESULT_VARIABLE status)
if(NOT EXISTS "${WORK}/seen.txt")
  message(FATAL_ERROR "Neovim wrote nothing (status ${status})")
endif()
file(READ "${WORK}/seen.txt" got)
file(READ "${DATA}/neovim_expected.txt" expected)
if(NOT got STREQUAL expected)
  message(FATAL_ERROR "What Neovim saw differs from neovim_expected.txt:\n${got}")
endif()
