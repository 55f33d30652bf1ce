# complete_with_zsh.zsh FPATH_DIR LINE: types LINE and a TAB into a fresh interactive zsh
# (no rc files, under zpty, with compinit over FPATH_DIR) and prints what the completion
# offered, one line per call of compadd. Each read waits for a marker that only the
# shell's output holds (the echoed input splits it with ""), so no wait is timed. The TAB's
# widget prints the last marker itself once the completion is over: input typed behind the
# TAB would reach the completion as typeahead, and under load zsh then skipped it.
zmodload zsh/zpty
zpty shell zsh -f -i
zpty -w shell "PS1=''; fpath=(${(q)1} \$fpath); autoload -U compinit; compinit -u -D"
zpty -w shell 'compadd() { builtin compadd "$@"; local -a m; builtin compadd -O m "$@";'\
' (( $#m )) && print -r -- "OFF""ERED: ${(j: :)m}"; }'
zpty -w shell 'complete-then-mark() { zle complete-word; print -r -- "DO""NE"; }'
zpty -w shell "zle -N complete-then-mark; bindkey '^I' complete-then-mark"
zpty -w shell "zstyle ':completion:*' menu no; print REA""DY"
zpty -r shell out '*READY*'
zpty -w -n shell "$2"$'\t'
zpty -r shell out '*DONE*'
zpty -d shell
print -r -- "$out" | tr -d '\r' | sed -n 's/.*OFFERED: //p'
