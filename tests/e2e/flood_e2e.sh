#!/usr/bin/env bash
# Keys typed while a program inside floods the terminal: a host program reading its terminal
# and the suite's interpreter reading the host's keyboard buffer each get every key, in order,
# while `yes` writes as fast as the host takes it in; the host keeps running to the end.
. "$(dirname "$0")/inside.sh" "$1"

# Three lines typed in pieces, each piece while the flood is on the screen.
typed=(
  'the first line, typed while the terminal floods'
  'a second one 0123456789 !"#$%&/()=?'
  'and the third'
)
as_keys() { sed -e 's/ / Space /g' <<< "$1"; }
script=""
for line in "${typed[@]}"; do
  script+="wait screen flood\nkeys $(as_keys "${line:0:10}")\nwait screen flood\nkeys $(as_keys "${line:10}")\nkeys Enter\n"
done

# A host program: the bytes come through the terminal as typed.
inside "${script}wait exit\n" \
  'yes flood & f=$!; IFS= read -r a; IFS= read -r b; IFS= read -r c; kill $f;
   printf "%s\n" "$a" "$b" "$c" > got'
diff <(printf '%s\n' "${typed[@]}") got || fail "the host program did not read the lines typed"
echo "host program under a flood: ok"

# A program of the suite: each key is a request to the host, answered while the flood goes on.
# (No quote in the lines here: the interpreter would not see the redirection after it.)
typed[1]='a second one 0123456789 !#$&()=?'
script=""
for line in "${typed[@]}"; do
  script+="wait screen flood\nkeys echo Space $(as_keys "$line")>>got.txt\nkeys Enter\n"
done
inside "${script}wait screen flood\nkeys exit Enter\nwait exit\n" \
  'rm -f got.txt; yes flood & f=$!; dosdeck-command; kill $f'
diff <(printf '%s\r\n' "${typed[@]}") got.txt || fail "the interpreter did not read the lines typed"
echo "the interpreter under a flood: ok"
