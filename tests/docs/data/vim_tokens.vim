" Writes each run of characters of one syntax group of the file given in
" g:zfet_input as "LINE GROUP TEXT", with the syntax files of g:zfet_vim.
execute 'set runtimepath^=' . g:zfet_vim
filetype on
syntax on
execute 'edit ' . g:zfet_input
let s:lines = [&filetype]
for s:lnum in range(1, line('$'))
  let s:text = getline(s:lnum)
  let s:run = ''
  let s:group = '#start'
  for s:col in range(1, strlen(s:text) + 1)
    let s:name = s:col <= strlen(s:text) ? synIDattr(synID(s:lnum, s:col, 1), 'name') : '#end'
    if s:name != s:group
      let s:run = trim(s:run)
      if s:run != ''
        call add(s:lines, s:lnum . ' ' . (s:group == '' ? '-' : s:group) . ' ' . s:run)
      endif
      let s:group = s:name
      let s:run = ''
    endif
    let s:run .= s:text[s:col - 1]
  endfor
endfor
call writefile(s:lines, g:zfet_output)
qall!
