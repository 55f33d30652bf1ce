# complete_with_zsh.zsh FPATH_DIR LINE: types LINE and a TAB into a fresh interactive zsh
# (no rc files, under zpty, with compinit over FPATH_DIR) and prints what the completion
# offered, one line per call of compadd. Each read waits for a marker that only the
# shell's output holds (the echoed input splits it with ""), so no wait is timed.
zmodload zsh/zpty
zpty shell zsh -f -i
zpty -w shell "PS1=''; fpath=(${(q)1} \$fpath); autoload -U compinit; compinit -u -D"
zpty -w shell 'compadd() { builtin compadd "$@"; local -a m; builtin compadd -O m "$@";'\
' (( $#m )) && print -r -- "OFF""ERED: ${(j: :)m}"; }'
zpty -w shell "zstyle ':completion:*' menu no; print REA""DY"
zpty -r shell out '*READY*'
zpty -w -n shell "$2"$'\t\C-u'
zpty -w shell 'print DO""NE'
zpty -r shell out '*DONE*'
zpty -d shell
print -r -- "$out" | tr -d '\r' | sed -n 's/.*OFFERED: //p'
