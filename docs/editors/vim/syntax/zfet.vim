" Vim syntax file
" Language: zfet (Zendravoxil Function Expression Text, *.zfet and *.zodt)
" Made by zfet-docgen from the engine's ID table and docs/reference/*.txt.
if exists("b:current_syntax")
  finish
endif
scriptencoding utf-8
syntax case match

syntax keyword zfetKeyword or and not mod this LHS private enclosed protected public replace
syntax match zfetKeyword "\\zfet\ze{"
syntax keyword zfetConstant true false e pi i
syntax keyword zfetFunction factorial fullfloor getprimes srand rand gcd ilog isqrt floor ceil sqrt
syntax keyword zfetFunction cbrt exp log cos sin tan acos asin atan cosh sinh tanh acosh asinh atanh
syntax keyword zfetFunction cabs carg real imag conj proj size span sum max min vector range try
syntax keyword zfetFunction tostr tonum torat toflt eval call print strlen
syntax keyword zfetOutsider time TimerPeriod TimerPaused MainWindowWidthHeight Key_Ctrl
syntax keyword zfetOutsider Key_Ctrl_Left Key_Ctrl_Right Key_Shift Key_Shift_Left Key_Shift_Right
syntax keyword zfetOutsider Key_Up Key_Down Key_Left Key_Right Key_F1 Key_F2 Key_F3 Key_F4 Key_F5
syntax keyword zfetOutsider Key_F6 Key_F7 Key_F8 Key_F9 Key_F10 Key_F11 Key_F12 Key_0 Key_1 Key_2
syntax keyword zfetOutsider Key_3 Key_4 Key_5 Key_6 Key_7 Key_8 Key_9 Key_A Key_B Key_C Key_D Key_E
syntax keyword zfetOutsider Key_F Key_G Key_H Key_I Key_J Key_K Key_L Key_M Key_N Key_O Key_P Key_Q
syntax keyword zfetOutsider Key_R Key_S Key_T Key_U Key_V Key_W Key_X Key_Y Key_Z Key_a Key_b Key_c
syntax keyword zfetOutsider Key_d Key_e Key_f Key_g Key_h Key_i Key_j Key_k Key_l Key_m Key_n Key_o
syntax keyword zfetOutsider Key_p Key_q Key_r Key_s Key_t Key_u Key_v Key_w Key_x Key_y Key_z
syntax match zfetOperator "\V===\|!==\|•\|:=\|.,\|==\|!=\|<=\|>=\|.*\|//\|./\|.^\|^|\|>>\|<<\|^T\|?\|:\|=\|<\|>\|+\|-\|*\|/\|^\||\|&\|~"
syntax match zfetDelimiter "[({[)}\];,]"
syntax match zfetNumber "\.\d[0-9_.]*"
syntax match zfetNumber "\<\d[0-9_.]*\%(i\>\)\="
syntax match zfetNumber "\<0[box][0-9A-Za-z_.]*"
syntax match zfetEscape contained "\\\%(u\x\{4}\|U\x\{8}\|\d\{1,3}\|.\)"
syntax region zfetString start=+"+ skip=+\\.+ end=+"+ contains=zfetEscape
syntax region zfetCharacter start=+'+ skip=+\\.+ end=+'+ contains=zfetEscape
syntax match zfetLineComment "#\%({\)\@!.*$" contains=@Spell
syntax region zfetBlockComment start="#{" end="}#" contains=zfetBlockComment,@Spell

highlight default link zfetKeyword Keyword
highlight default link zfetConstant Constant
highlight default link zfetFunction Function
highlight default link zfetOutsider Identifier
highlight default link zfetOperator Operator
highlight default link zfetDelimiter Delimiter
highlight default link zfetNumber Number
highlight default link zfetEscape SpecialChar
highlight default link zfetString String
highlight default link zfetCharacter Character
highlight default link zfetLineComment Comment
highlight default link zfetBlockComment Comment

let b:current_syntax = "zfet"
