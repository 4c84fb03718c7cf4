" Vim file type detection for zfet
" Made by zfet-docgen from the engine's ID table and docs/reference/*.txt.
autocmd BufRead,BufNewFile *.zfet,*.zodt,*.ZFET,*.ZODT setfiletype zfet
