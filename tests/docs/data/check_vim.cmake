# Vim highlights every kind of token of tokens.zfet with the syntax file the
# build made: each run of one group, as vim_tokens.vim writes it, must be
# the line of vim_tokens.txt.
file(REMOVE "${OUT}")
execute_process(COMMAND ${VIM} -es -u NONE -N -i NONE
                        --cmd "let g:zfet_vim='${SYNTAX}' | let g:zfet_input='${DATA}/tokens.zfet' | let g:zfet_output='${OUT}'"
                        -S ${DATA}/vim_tokens.vim
                RESULT_VARIABLE status)
if(NOT EXISTS "${OUT}")
  message(FATAL_ERROR "vim wrote nothing (status ${status})")
endif()
file(READ "${OUT}" got)
file(READ "${DATA}/vim_tokens.txt" expected)
if(NOT got STREQUAL expected)
  message(FATAL_ERROR "Vim's groups differ from vim_tokens.txt:\n${got}")
endif()
